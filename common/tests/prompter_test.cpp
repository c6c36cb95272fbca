#include "common/prompter.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace common;

// A command line's prompter: one line a message, headed by the program or
// the title; information to the output when asked; questions told and
// cancelled; Windows line ends made plain.
TEST(ConsolePrompter, LinesGoWhereTheirKindBelongs) {
    struct Case {
        std::string program;
        bool informationToOut;
        std::string title, text;
        Icon icon;
        std::string out, err;
    } cases[] = {
        {"worldtuner", false, "Error", "No body.", Icon::Error, "", "worldtuner: No body.\n"},
        {"worldtuner", false, "Done", "Saved.", Icon::Information, "", "worldtuner: Saved.\n"},
        {"", true, "Routely Error", "Line one\r\nline two", Icon::Error, "",
         "Routely Error: Line one\nline two\n"},
        {"", true, "Routely", "12 frames\r\n", Icon::Information, "12 frames\n\n", ""},
        {"", false, "", "untitled", Icon::Warning, "", "untitled\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        ConsolePrompter p(out, err, c.program);
        p.informationToOut = c.informationToOut;
        p.message(c.title, c.text, c.icon);
        EXPECT_EQ(out.str(), c.out) << c.text;
        EXPECT_EQ(err.str(), c.err) << c.text;
    }
    std::ostringstream out, err;
    ConsolePrompter p(out, err, "vistaglide");
    EXPECT_EQ(p.ask("Overwrite", "Replace it?", Buttons::YesNo, Icon::Question), Answer::Cancel);
    EXPECT_EQ(err.str(), "vistaglide: Replace it?\n");
    EXPECT_FALSE(p.openFile({}));
    EXPECT_FALSE(p.input("Frames", "How many?", "1"));
}
