// Every message box, question and file dialog of a program goes through a
// Prompter, so the windows can be driven by tests and the command lines can
// answer from their options.
#pragma once
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace common {

enum class Icon { None, Information, Warning, Error, Question };
// SaveDiscardCancel answers Yes for Save and No for Discard.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct FileDialog {
    std::string title;
    // Platform-style filter text: "BMP Files (*.BMP)|*.BMP|All Files (*.*)|*.*"
    std::string filter;
    std::string defaultExt; // added when the chosen name has no extension
    std::string fileName;   // initial name
    std::string initialDir;
    int filterIndex = 1; // the filter shown first, counted from 1
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual void message(const std::string& title, const std::string& text, Icon icon = Icon::None) = 0;
    virtual Answer ask(const std::string& title, const std::string& text, Buttons buttons = Buttons::YesNo,
                       Icon icon = Icon::Question) = 0;
    // The same question with the button that Enter presses named (the
    // first button otherwise).
    virtual Answer askWithDefault(const std::string& title, const std::string& text, Buttons buttons,
                                  Icon icon, Answer enterPresses) {
        (void)enterPresses;
        return ask(title, text, buttons, icon);
    }
    // The chosen path, or nullopt when cancelled.
    virtual std::optional<std::string> openFile(const FileDialog& d) = 0;
    virtual std::optional<std::string> saveFile(const FileDialog& d) = 0;
    // Several files chosen at once (empty when cancelled).
    virtual std::vector<std::string> openFiles(const FileDialog& d) {
        auto f = openFile(d);
        return f ? std::vector<std::string>{*f} : std::vector<std::string>{};
    }
    // A line of text, or nullopt when cancelled.
    virtual std::optional<std::string> input(const std::string& title, const std::string& prompt,
                                             const std::string& def) = 0;
    // A folder chosen in a folder chooser that starts in `initialDir`, or
    // nullopt when cancelled. Without a chooser the folder is typed.
    virtual std::optional<std::string> chooseFolder(const std::string& title, const std::string& initialDir) {
        return input(title, "Folder:", initialDir);
    }
};

// A prompter for tests and command lines: answers come from queues (with a
// default when a queue is empty) and everything asked is recorded.
class ScriptedPrompter : public Prompter {
  public:
    struct Record {
        std::string kind; // "message", "ask", "open", "save", "input", "folder"
        std::string title;
        std::string text;
    };

    std::deque<Answer> answers;
    Answer defaultAnswer = Answer::Yes;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::string>> inputs;
    // Answers of the folder chooser; when none is queued, its start folder.
    std::deque<std::optional<std::string>> folders;
    std::vector<Record> log;

    void message(const std::string& title, const std::string& text, Icon) override {
        log.push_back({"message", title, text});
    }
    Answer ask(const std::string& title, const std::string& text, Buttons, Icon) override {
        log.push_back({"ask", title, text});
        if (answers.empty()) return defaultAnswer;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // The button a question named for Enter (the last such question's).
    std::optional<Answer> enterPresses;
    Answer askWithDefault(const std::string& title, const std::string& text, Buttons buttons, Icon icon,
                          Answer enter) override {
        enterPresses = enter;
        return ask(title, text, buttons, icon);
    }
    std::optional<std::string> openFile(const FileDialog& d) override { return nextFile("open", d); }
    std::optional<std::string> saveFile(const FileDialog& d) override { return nextFile("save", d); }
    // One queued answer holds the chosen paths separated by line ends.
    std::vector<std::string> openFiles(const FileDialog& d) override {
        auto f = nextFile("open", d);
        std::vector<std::string> out;
        if (!f) return out;
        std::size_t at = 0;
        while (at <= f->size()) {
            std::size_t eol = f->find('\n', at);
            if (eol == std::string::npos) eol = f->size();
            if (eol > at) out.push_back(f->substr(at, eol - at));
            at = eol + 1;
        }
        return out;
    }
    std::optional<std::string> input(const std::string& title, const std::string& prompt,
                                     const std::string& def) override {
        log.push_back({"input", title, prompt});
        if (inputs.empty()) return def;
        auto v = inputs.front();
        inputs.pop_front();
        return v;
    }
    // Recorded as "folder", with the start folder as its text.
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& initialDir) override {
        log.push_back({"folder", title, initialDir});
        if (folders.empty()) return initialDir;
        auto v = folders.front();
        folders.pop_front();
        return v;
    }
    // Texts of all messages and questions, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& r : log)
            t.push_back(r.text);
        return t;
    }

  private:
    std::optional<std::string> nextFile(const char* kind, const FileDialog& d) {
        log.push_back({kind, d.title, d.filter});
        if (files.empty()) return std::nullopt;
        auto v = files.front();
        files.pop_front();
        return v;
    }
};

// The prompter of a command line. Messages go to `err` as one line each,
// headed by the program's name ("worldtuner: ...") or, without one, by the
// message's title; with informationToOut, information goes to `out` as it
// stands (a result, not a complaint). A question is told and answered
// Cancel; file dialogs and inputs get no answer. Programs that answer
// questions from their options override ask() and input().
class ConsolePrompter : public Prompter {
  public:
    ConsolePrompter(std::ostream& out, std::ostream& err, std::string program = {});
    bool informationToOut = false;

    void message(const std::string& title, const std::string& text, Icon icon) override;
    Answer ask(const std::string& title, const std::string& text, Buttons buttons, Icon icon) override;
    std::optional<std::string> openFile(const FileDialog&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialog&) override { return std::nullopt; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }

  protected:
    // "program: ", else "title: ", else nothing.
    std::string head(const std::string& title) const;
    // The text with its Windows line ends ("\r\n") made "\n".
    static std::string plain(const std::string& text);
    std::ostream& out_;
    std::ostream& err_;
    std::string program_;
};

} // namespace common
