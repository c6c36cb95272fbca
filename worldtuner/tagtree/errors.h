// Error types of the world file editor's core.
#pragma once
#include <stdexcept>
#include <string>

namespace worldtuner {

// Where users are asked to report faults found in files or in this program.
extern const char* const kReportAddress;

// An error whose text is shown to the user as it stands.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An internal consistency check that failed: the text is the check's
// message followed by the unit and line, as an assertion report gives.
class AssertionFailure : public Error {
  public:
    AssertionFailure(const std::string& message, const char* unit, int line);
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

[[noreturn]] void assertionFailed(const std::string& message, const char* unit, int line);

// A failed check of the tag tree: the long text that asks the user to report
// it, with every zero byte of the message shown as "_".
[[noreturn]] void checkFailed(const std::string& message);
std::string checkFailureText(const std::string& message);

} // namespace worldtuner

#define WT_ASSERT(cond, msg)                                                                                 \
    do {                                                                                                     \
        if (!(cond)) ::worldtuner::assertionFailed((msg), __FILE_NAME__, __LINE__);                          \
    } while (0)
#define WT_FAIL(msg) ::worldtuner::assertionFailed((msg), __FILE_NAME__, __LINE__)
