#include "platform/posix/console_platform.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "platform/posix/file_registry.h"
#include "platform/posix/locale.h"

namespace selvane::platform {
namespace {

// The console's own texts, code page 932 like the tool's.
// clang-format off
// ファイル名: 
constexpr char kFileNamePrompt[] = "\x83t\x83@\x83" "C\x83\x8B\x96\xBC: ";
// フォルダ: 
constexpr char kFolderLabel[] = "\x83t\x83H\x83\x8B\x83_: ";
// ファイルの種類:
constexpr char kFileTypes[] = "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8E\xED\x97\xDE:";
// ファイルが見つかりません。ファイル名を確認してください。
constexpr char kNotFound[] = "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x8Am\x94" "F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";
// はい
constexpr char kYesWord[] = "\x82\xCD\x82\xA2";
// いいえ
constexpr char kNoWord[] = "\x82\xA2\x82\xA2\x82\xA6";
// レジストリのファイル 
constexpr char kRegistryFile[] = "\x83\x8C\x83W\x83X\x83g\x83\x8A\x82\xCC\x83t\x83@\x83" "C\x83\x8B ";
//  を読めません．Selvane のデータフォルダは使いません．
constexpr char kCannotReadFile[] = " \x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "DSelvane \x82\xCC\x83" "f\x81[\x83^\x83t\x83H\x83\x8B\x83_\x82\xCD\x8Eg\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "D";
//  の 
constexpr char kOfLine[] = " \x82\xCC ";
//  行目を読めません．Selvane のデータフォルダは使いません．
constexpr char kCannotReadLine[] = " \x8Ds\x96\xDA\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "DSelvane \x82\xCC\x83" "f\x81[\x83^\x83t\x83H\x83\x8B\x83_\x82\xCD\x8Eg\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "D";
// clang-format on

Bytes Cwd() {
  // With a null buffer getcwd allocates the text itself, as long as the path needs, so it must be
  // released with free once it has been copied.
  char* folder = ::getcwd(nullptr, 0);
  if (folder == nullptr)
    return ".";
  Bytes path(folder);
  std::free(folder);
  return path;
}

// Scanning byte by byte cannot cut a character in two: the second byte of a code page 932
// character is 40 or above, and "&" is 26.
Bytes WithoutAmpersand(const Bytes& label) {
  Bytes shown;
  for (char c : label) {
    if (c != '&')
      shown += c;
  }
  return shown;
}

// Changes A to Z alone, whatever the locale. The second byte of a double-byte character may fall
// in that range and change too, so the result is fit for comparing with known words, not for
// showing.
Bytes LowerAscii(Bytes text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Converts the tool's code page 932 texts for a UTF-8 terminal.
class Cp932ToUtf8 {
 public:
  // iconv_open takes the target set first. Where the system has no such conversion it gives kNone,
  // and texts then pass through unconverted.
  Cp932ToUtf8() : converter_(::iconv_open("UTF-8", "CP932")) {}
  ~Cp932ToUtf8() {
    if (converter_ != kNone)
      ::iconv_close(converter_);
  }
  // The object owns the iconv descriptor; a copy would close it a second time.
  Cp932ToUtf8(const Cp932ToUtf8&) = delete;
  Cp932ToUtf8& operator=(const Cp932ToUtf8&) = delete;

  Bytes operator()(const Bytes& text) const {
    // The call with null pointers puts the descriptor back into its initial state, so that a text
    // cut short before cannot affect this one.
    if (converter_ == kNone)
      return text;
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    Bytes result;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      // iconv moves `in` and `out` on and lowers both counts, even when it fails. What it produced
      // is therefore appended first, and only then is the failure looked at. E2BIG just means that
      // the 1024 bytes are full: the loop goes on from where `in` now stands.
      const std::size_t done = ::iconv(converter_, &in, &inLeft, &out, &outLeft);
      result.append(buffer, static_cast<std::size_t>(out - buffer));
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // A lead byte with nothing after it lands here too: a text ending in a lone 83 ends in
        // "?". Stepping over one byte also guarantees that the loop ends.
        result += '?';  // not code page 932: show a mark and go on with the next byte
        ++in;
        --inLeft;
      }
    }
    return result;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t converter_;
};

// A run shorter than this shows no progress: a line that comes and goes at once only flickers.
constexpr std::chrono::milliseconds kProgressDelay{500};
// The progress line is rewritten at most this often.
constexpr std::chrono::milliseconds kProgressInterval{100};

class ConsolePlatform final : public SystemFilesPlatform {
 public:
  // Input and standard error are tested separately, as either can be redirected alone: with
  // answers from a pipe, progress can still appear on the terminal.
  ConsolePlatform(int argc, char** argv)
      : shiftJisTerminal_(IsShiftJisCodeset(LocaleCodeset())),
        interactive_(::isatty(STDIN_FILENO) == 1),
        progressTerminal_(::isatty(STDERR_FILENO) == 1) {
    // argc may be 0, so the first argument is tested before it is used. Otherwise the name is kept
    // as the caller gave it, not made absolute.
    executable_ = argc > 0 && argv[0] != nullptr ? argv[0] : "selvane-import";
    for (int i = 1; i < argc; ++i)
      arguments_.emplace_back(argv[i]);
  }

  ~ConsolePlatform() override { std::fflush(stdout); }

  void RunMainWindow(const MainWindowSettings& settings, MainWindowEvents& events) override {
    // Must precede OnCreate, which may itself call CloseMainWindow.
    closed_ = false;
    events.OnCreate();
    if (closed_)
      return;
    // ShowProgress is given no label, so it is kept here, and the clock for kProgressDelay starts
    // just before the work does.
    progressLabel_ = settings.labelCaption;
    runStart_ = std::chrono::steady_clock::now();
    events.OnShow();
    // Needed although Print erases as well: a run that closed the window returns below without
    // printing.
    EraseProgress();
    if (closed_)
      return;
    // The window stays on the screen until the user closes it.
    Print(stdout, ScreenText(settings.labelCaption).Append("\n"));
    // Enter stands for closing the window. With input from a file or a pipe nobody is waited for.
    if (interactive_)
      ReadLine();
  }

  void CloseMainWindow() override { closed_ = true; }

  bool RunOpenDialog(const FileDialogSettings& settings, Bytes* fileName) override {
    ScreenText header(settings.title);
    header.Append("\n").Append(kFileTypes).Append("\n");
    for (const FileFilter& filter : settings.filters) {
      header.Append("  ").Append(filter.description).Append("  ").Append(filter.patterns);
      header.Append("\n");
    }
    Print(stderr, header);
    for (;;) {
      const std::optional<Bytes> line = Ask(stderr, kFileNamePrompt);
      // An empty line or the end of the input cancels, and `*fileName` is left as it was. The end
      // of the input must count, or the loop would ask for ever.
      if (!line || line->empty())
        return false;
      Bytes path = FullPath(*line, Cwd());
      // The default extension is tried only when the name as typed does not exist and has no
      // period after its last slash. With "csv", "/data.d/list" becomes "/data.d/list.csv" if that
      // file exists, since the period in the folder's name does not count; "/data.d/list.txt" is
      // left alone.
      if (!FileExists(path) && !settings.defaultExtension.empty() &&
          path.find('.', path.rfind('/')) == Bytes::npos) {
        const Bytes withExtension = path + "." + settings.defaultExtension;
        if (FileExists(withExtension))
          path = withExtension;
      }
      if (settings.fileMustExist && !FileExists(path)) {
        Print(stderr,
              ScreenText().AppendVerbatim(path).Append("\n").Append(kNotFound).Append("\n"));
        continue;
      }
      *fileName = path;
      return true;
    }
  }

  bool RunSaveDialog(const FileDialogSettings& settings, Bytes* fileName) override {
    // A relative initial folder is taken from the current one, and the name typed below is in turn
    // taken from this folder.
    const Bytes folder =
        settings.initialFolder.empty() ? Cwd() : FullPath(settings.initialFolder, Cwd());
    Print(stderr, ScreenText(settings.title)
                      .Append("\n")
                      .Append(kFolderLabel)
                      .AppendVerbatim(folder)
                      .Append("\n"));
    const std::optional<Bytes> line =
        Ask(stderr, ScreenText(kFileNamePrompt).Append("[").AppendVerbatim(*fileName).Append("] "));
    // Unlike in the open dialog, an empty line does not cancel: it accepts the name shown in
    // brackets. Only the end of the input gives false.
    if (!line)
      return false;
    *fileName = FullPath(line->empty() ? *fileName : *line, folder);
    return true;
  }

  BoxAnswer ShowMessageBox(const MessageBoxSettings& settings) override {
    std::FILE* out = settings.icon == BoxIcon::kError ? stderr : stdout;
    Print(out, ScreenText(settings.caption).Append("\n").Append(settings.message).Append("\n"));
    if (settings.buttons.size() <= 1) {
      const BoxAnswer answer =
          settings.buttons.empty() ? BoxAnswer::kOk : settings.buttons[0].answer;
      if (interactive_) {
        Print(out,
              ScreenText("[").Append(WithoutAmpersand(settings.buttons[0].label)).Append("] "));
        ReadLine();
      }
      return answer;
    }
    ScreenText prompt("[");
    for (std::size_t i = 0; i < settings.buttons.size(); ++i) {
      if (i > 0)
        prompt.Append("/");
      prompt.Append(WithoutAmpersand(settings.buttons[i].label));
    }
    prompt.Append("] ");
    // Asks until the line is empty or names one of the buttons. At the end of the input the box
    // counts as closed, and the line break that Ask leaves out in that case is written here.
    for (;;) {
      const std::optional<Bytes> line = Ask(out, prompt);
      if (!line) {
        Print(out, "\n");
        return BoxAnswer::kClosed;
      }
      if (line->empty())
        return settings.enterAnswer;
      if (const std::optional<BoxAnswer> answer = AnswerOf(*line, settings))
        return *answer;
    }
  }

  std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path) override {
    return KeyInFile(path, CreateCurrentUserKeyInFile);
  }

  std::unique_ptr<RegistryKey> OpenCurrentUserKey(const Bytes& path) override {
    return KeyInFile(path, OpenCurrentUserKeyInFile);
  }

  // Gives the already split form of CommandLine, without the executable's name.
  CommandLine ProcessCommandLine() override { return arguments_; }
  Bytes ExecutablePath() override { return executable_; }

  LocalTime Now() override {
    const std::time_t seconds = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    // The C library counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
  }

  std::vector<ByteRange> LeadByteRanges() override { return LeadByteRangesOfLocale(LocaleName()); }

  bool UserAtHand() override { return interactive_; }
  void ShowNote(const ScreenText& text) override { Print(stderr, ScreenText(text).Append("\n")); }
  void WriteOutputLine(const ScreenText& line) override {
    Print(stdout, ScreenText(line).Append("\n"));
  }
  void ShowStatus(const ScreenText& text) override { ShowNote(text); }

  // One line on a terminal's standard error, rewritten in place: the window's label and the
  // share of the source read. Where standard error is a file or a pipe it would only fill it.
  void ShowProgress(std::uint64_t read, std::uint64_t total) override {
    if (!progressTerminal_)
      return;
    const auto now = std::chrono::steady_clock::now();
    if (now - runStart_ < kProgressDelay ||
        (!progressLine_.empty() && now - progressShownAt_ < kProgressInterval)) {
      return;
    }
    ScreenText line(progressLabel_);
    if (total > 0) {
      const auto percent = read >= total ? 100 : static_cast<int>(read * 100.0L / total);
      line.Append(" ").Append(std::to_string(percent)).Append("%");
    }
    const Bytes text = line.Flat();
    if (text == progressLine_)
      return;
    // A code page 932 character takes as many columns as it has bytes; the spaces cover what
    // is left of a longer line before.
    Bytes shown = "\r" + ForTerminal(line);
    shown.append(progressLine_.size() > text.size() ? progressLine_.size() - text.size() : 0, ' ');
    ToStandardError(shown);
    progressLine_ = text;
    progressShownAt_ = now;
  }

 private:
  // The key from the registry file, through CreateCurrentUserKeyInFile or OpenCurrentUserKeyInFile.
  template <typename InFile>
  std::unique_ptr<RegistryKey> KeyInFile(const Bytes& path, InFile inFile) {
    const Bytes file = RegistryFilePath();
    std::optional<std::size_t> unreadLine;
    std::unique_ptr<RegistryKey> key = inFile(file, path, LocaleCodeset(), &unreadLine);
    // The run goes on without the data folder; the user learns why the save dialog opens
    // elsewhere, and where to mend it.
    if (unreadLine) {
      ScreenText note(kRegistryFile);
      note.AppendVerbatim(file);
      if (*unreadLine == 0)
        note.Append(kCannotReadFile);
      else
        note.Append(kOfLine).Append(std::to_string(*unreadLine)).Append(kCannotReadLine);
      ShowNote(note);
    }
    return key;
  }

  // Takes the progress line off the terminal, before anything else is written there.
  void EraseProgress() {
    if (progressLine_.empty())
      return;
    Bytes blank(progressLine_.size() + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    ToStandardError(blank);
    progressLine_.clear();
  }

  // The text in the terminal's character set, with CR LF line breaks made LF.
  Bytes ForTerminal(const ScreenText& text) const {
    Bytes shown;
    // Verbatim pieces are never converted, as they are not code page 932. Line breaks are handled
    // after the pieces are joined, so a CR ending one piece and an LF starting the next still
    // count as a pair; a CR alone stays.
    for (const ScreenText::Piece& piece : text.pieces()) {
      shown += piece.verbatim || shiftJisTerminal_ ? piece.bytes : toUtf8_(piece.bytes);
    }
    Bytes lines;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n'))
        lines += shown[i];
    }
    return lines;
  }

  // What goes to standard output waits in its buffer (a million lines of a dry run are no
  // million writes); it is written out before anything goes to standard error, so that the two
  // keep their order on a terminal, before anything is read, and at the end.
  void Print(std::FILE* out, const ScreenText& text) {
    EraseProgress();
    const Bytes shown = ForTerminal(text);
    if (out == stderr) {
      ToStandardError(shown);
      return;
    }
    std::fwrite(shown.data(), 1, shown.size(), out);
  }

  static void ToStandardError(const Bytes& bytes) {
    std::fflush(stdout);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }

  // Shows the prompt and reads the answer. An answer that came from a file or a pipe was not
  // echoed, so the prompt's line is ended here.
  std::optional<Bytes> Ask(std::FILE* out, const ScreenText& prompt) {
    Print(out, prompt);
    std::optional<Bytes> line = ReadLine();
    if (line && !interactive_)
      Print(out, "\n");
    return line;
  }

  std::optional<Bytes> ReadLine() const {
    std::fflush(stdout);
    Bytes line;
    if (!std::getline(std::cin, line))
      return std::nullopt;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    return line;
  }

  // Gives an answer only when one of the buttons carries it, so "yes" to a box without a Yes
  // button makes ShowMessageBox ask again. The Japanese words are compared in the terminal's
  // character set, the one the user types in.
  std::optional<BoxAnswer> AnswerOf(const Bytes& line, const MessageBoxSettings& settings) const {
    const Bytes word = LowerAscii(line);
    std::optional<BoxAnswer> answer;
    if (word == "y" || word == "yes" || word == ForTerminal(kYesWord))
      answer = BoxAnswer::kYes;
    if (word == "n" || word == "no" || word == ForTerminal(kNoWord))
      answer = BoxAnswer::kNo;
    for (const BoxButton& button : settings.buttons) {
      if (answer && button.answer == *answer)
        return answer;
    }
    return std::nullopt;
  }

  bool shiftJisTerminal_;
  bool interactive_;
  bool progressTerminal_;
  Bytes progressLabel_;
  std::chrono::steady_clock::time_point runStart_;
  Bytes progressLine_;  // the progress line on the terminal, as the tool's text; empty for none
  std::chrono::steady_clock::time_point progressShownAt_;
  // One descriptor, with a state of its own, serves all texts, so two threads must not convert
  // with it at once.
  Cp932ToUtf8 toUtf8_;
  Bytes executable_;
  std::vector<Bytes> arguments_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Platform> MakeConsolePlatform(int argc, char** argv) {
  return std::make_unique<ConsolePlatform>(argc, argv);
}

// For texts printed without a ConsolePlatform. CR LF breaks stay as they are, unlike in
// ForTerminal, and each call opens a converter of its own.
Bytes TerminalText(const Bytes& text) {
  if (IsShiftJisCodeset(LocaleCodeset()))
    return text;
  return Cp932ToUtf8()(text);
}

// Works on the text alone and does not ask whether anything exists: "../a/./b" in "/home/x" gives
// "/home/a/b". Empty parts from doubled or trailing slashes vanish, and ".." at the root stays
// there, so "/../a" gives "/a".
Bytes FullPath(const Bytes& path, const Bytes& folder) {
  const Bytes joined = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::vector<Bytes> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == Bytes::npos)
      end = joined.size();
    const Bytes part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // After the last part this is one past the size, which ends the loop even when the path ends
    // in a slash.
    start = end + 1;
  }
  Bytes full;
  for (const Bytes& part : parts)
    full += "/" + part;
  return full.empty() ? "/" : full;
}

}  // namespace selvane::platform
