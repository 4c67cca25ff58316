#include "app/form_resource.h"

#include "text/messages.h"

namespace selvane {

const platform::MainWindowSpec& MainWindowResource() {
  static const platform::MainWindowSpec form = [] {
    platform::MainWindowSpec spec;
    spec.caption = messages::kMainCaption;
    spec.outerWidth = 218;
    spec.outerHeight = 82;
    spec.clientWidth = 210;
    spec.clientHeight = 55;
    spec.designDpi = 96;
    spec.font = {messages::kMainFontFace, 12, 128};  // 128: the Shift-JIS character set
    // Panel1 fills the client area.
    spec.panelBorderWidth = 8;
    spec.panelOuterBevel = false;
    // Label1, on Panel1.
    spec.labelLeft = 8;
    spec.labelTop = 8;
    spec.labelWidth = 146;
    spec.labelHeight = 12;
    spec.labelCaption = messages::kConvertingLabel;
    return spec;
  }();
  return form;
}

const platform::FileDialogSpec& OpenDialog1Resource() {
  static const platform::FileDialogSpec dialog = [] {
    platform::FileDialogSpec spec;
    spec.title = messages::kOpenDialogTitle;
    spec.filters = {
        {messages::kFilterAllImportable, "*.csv;*.ldif;*.adr;*.vcf;*.txt"},
        {messages::kFilterCsv, "*.csv"},
        {messages::kFilterLdif, "*.ldif"},
        {messages::kFilterAdr, "*.adr"},
        {messages::kFilterVCard, "*.vcf"},
        {messages::kFilterText, "*.txt"},
        {messages::kFilterAll, "*.*"},
    };
    spec.filterIndex = 1;
    spec.defaultExtension = "csv";
    spec.hideReadOnly = true;
    spec.fileMustExist = true;
    return spec;
  }();
  return dialog;
}

const platform::FileDialogSpec& SaveDialog1Resource() {
  static const platform::FileDialogSpec dialog = [] {
    platform::FileDialogSpec spec;
    spec.title = messages::kSaveDialogTitle;
    spec.hideReadOnly = true;
    return spec;
  }();
  return dialog;
}

}  // namespace selvane
