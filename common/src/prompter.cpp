/*
 * Writes messages and questions as lines on two streams. head prefixes each line with the program
 * name, or with the title when no name is set, and plain removes the CR of each CRLF pair.
 * Information messages go to out without a prefix when informationToOut is set; every other
 * message goes to err with the prefix. ask prints its question to err and always answers Cancel.
 */
#include "common/prompter.h"

#include <ostream>

namespace common {

ConsolePrompter::ConsolePrompter(std::ostream& out, std::ostream& err, std::string program)
    : out_(out), err_(err), program_(std::move(program)) {}

std::string ConsolePrompter::head(const std::string& title) const {
    if (!program_.empty()) return program_ + ": ";
    return title.empty() ? std::string() : title + ": ";
}

std::string ConsolePrompter::plain(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        s += text[i];
    }
    return s;
}

void ConsolePrompter::message(const std::string& title, const std::string& text, Icon icon) {
    if (informationToOut && icon == Icon::Information)
        out_ << plain(text) << "\n";
    else
        err_ << head(title) << plain(text) << "\n";
}

Answer ConsolePrompter::ask(const std::string& title, const std::string& text, Buttons, Icon) {
    err_ << head(title) << plain(text) << "\n";
    return Answer::Cancel;
}

} // namespace common
