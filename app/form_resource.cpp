/*
 * Holds the layout of the main window and the settings of the open and save dialogs as constant
 * data. Each function fills its settings in a lambda that initialises a local static on the first
 * call, and returns a reference to that same object on every call. A caller that needs another
 * value, such as a start folder, has to change a copy.
 */
#include "app/form_resource.h"

#include "text/messages.h"

namespace selvane {

const platform::MainWindowSettings& MainWindowResource() {
  static const platform::MainWindowSettings form = [] {
    platform::MainWindowSettings settings;
    settings.caption = messages::kMainCaption;
    settings.outerWidth = 218;
    settings.outerHeight = 82;
    settings.clientWidth = 210;
    // The client area is 8 narrower and 27 lower than the outer size, which leaves that much for
    // the frame and caption.
    settings.clientHeight = 55;
    settings.designDpi = 96;
    settings.font = {messages::kMainFontFace, 12, 128};  // 128: the Shift-JIS character set
    // The panel fills the client area.
    settings.panelBorderWidth = 8;
    settings.panelOuterBevel = false;
    // The label, on the panel.
    settings.labelLeft = 8;
    settings.labelTop = 8;
    settings.labelWidth = 146;
    settings.labelHeight = 12;
    settings.labelCaption = messages::kConvertingLabel;
    settings.progressHeight = 15;
    return settings;
  }();
  return form;
}

const platform::FileDialogSettings& OpenDialogResource() {
  static const platform::FileDialogSettings dialog = [] {
    platform::FileDialogSettings settings;
    settings.title = messages::kOpenDialogTitle;
    // The first pattern repeats the extensions of the kReaders table, so a new reader has to be
    // added here too. The last filter also lets through files that the reader lookup then refuses.
    settings.filters = {
        {messages::kFilterAllImportable, "*.csv;*.ldif;*.adr;*.vcf;*.txt"},
        {messages::kFilterCsv, "*.csv"},
        {messages::kFilterLdif, "*.ldif"},
        {messages::kFilterAdr, "*.adr"},
        {messages::kFilterVCard, "*.vcf"},
        {messages::kFilterText, "*.txt"},
        {messages::kFilterAll, "*.*"},
    };
    settings.filterIndex = 1;
    settings.defaultExtension = "csv";
    settings.hideReadOnly = true;
    settings.fileMustExist = true;
    return settings;
  }();
  return dialog;
}

const platform::FileDialogSettings& SaveDialogResource() {
  static const platform::FileDialogSettings dialog = [] {
    platform::FileDialogSettings settings;
    settings.title = messages::kSaveDialogTitle;
    // An address book has no extension of its own: one filter, so that the box is not empty.
    settings.filters = {{messages::kFilterAll, "*.*"}};
    settings.hideReadOnly = true;
    return settings;
  }();
  return dialog;
}

}  // namespace selvane
