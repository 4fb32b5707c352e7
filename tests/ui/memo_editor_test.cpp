// The memo editor: the editing rules of its buffer (a table of key sequences and the text they
// leave), and the window on a headless console: Ctrl W keeps, Esc drops, F6 moves the window
// without losing what was typed, a text only shown cannot be changed, and the status line
// tells where the cursor is.
#include "ui/memo_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/term/keys.h"
#include "support/played_console.h"
#include "ui/memo_buffer.h"
#include "ui_fixture.h"

namespace payora::ui {
namespace {

namespace k = term::key;

struct BufferCase {
  const char* name;
  const char* start;
  std::function<void(MemoBuffer&)> edit;
  const char* text;
  int row, col;
};

class MemoBufferCase : public ::testing::TestWithParam<BufferCase> {};

TEST_P(MemoBufferCase, LeavesTheTextAndCursor) {
  const BufferCase& c = GetParam();
  MemoBuffer b(c.start);
  c.edit(b);
  EXPECT_EQ(b.text(), c.text);
  EXPECT_EQ(b.row(), c.row);
  EXPECT_EQ(b.col(), c.col);
}

void typeText(MemoBuffer& b, const std::string& t) {
  for (char c : t) b.type(c);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, MemoBufferCase,
    ::testing::Values(BufferCase{"LineEndsOfAnyKindReadAndCrLfWritten", "a\nb\rc\r\nd",
                                 [](MemoBuffer&) {}, "a\r\nb\r\nc\r\nd", 0, 0},
                      BufferCase{"EnterSplitsTheLineAtTheCursor", "abcdef",
                                 [](MemoBuffer& b) {
                                   for (int i = 0; i < 3; ++i) b.right();
                                   b.newLine();
                                 },
                                 "abc\r\ndef", 1, 0},
                      BufferCase{"BackspaceAtALineStartJoinsItToThePrevious", "abc\r\ndef",
                                 [](MemoBuffer& b) {
                                   b.down();
                                   b.backspace();
                                 },
                                 "abcdef", 0, 3},
                      BufferCase{"DelAtALineEndJoinsTheNext", "abc\r\ndef",
                                 [](MemoBuffer& b) {
                                   b.end();
                                   b.del();
                                 },
                                 "abcdef", 0, 3},
                      BufferCase{"OverwriteReplacesAndInsertPushes", "abcd",
                                 [](MemoBuffer& b) {
                                   b.toggleInsert();
                                   typeText(b, "XY");
                                   b.toggleInsert();
                                   typeText(b, "Z");
                                 },
                                 "XYZcd", 0, 3},
                      BufferCase{"TypingPastTheLineEndPadsWithBlanks", "ab",
                                 [](MemoBuffer& b) {
                                   for (int i = 0; i < 4; ++i) b.right();
                                   b.type('x');
                                 },
                                 "ab  x", 0, 5},
                      BufferCase{"CtrlTDeletesTheWordAndItsBlanks", "unu doi trei",
                                 [](MemoBuffer& b) {
                                   b.wordRight();
                                   b.deleteWord();
                                 },
                                 "unu trei", 0, 4},
                      BufferCase{"CtrlYDeletesTheLineAndAnOnlyLineIsEmptied", "unu\r\ndoi\r\ntrei",
                                 [](MemoBuffer& b) {
                                   b.down();
                                   b.deleteLine();
                                 },
                                 "unu\r\ntrei", 1, 0},
                      BufferCase{"TrailingBlanksAndEmptyLastLinesAreNotKept", "a",
                                 [](MemoBuffer& b) {
                                   b.end();
                                   typeText(b, "  ");
                                   b.newLine();
                                   b.newLine();
                                 },
                                 "a", 2, 0},
                      BufferCase{"BackspaceOnTheFirstCharacterOfTheTextDoesNothing", "abc",
                                 [](MemoBuffer& b) { b.backspace(); }, "abc", 0, 0},
                      BufferCase{"LeftFromALineStartGoesToThePreviousLineEnd", "abc\r\nd",
                                 [](MemoBuffer& b) {
                                   b.down();
                                   b.left();
                                 },
                                 "abc\r\nd", 0, 3},
                      BufferCase{"TabAdvancesToTheNextStop", "ab",
                                 [](MemoBuffer& b) {
                                   b.right();
                                   b.tab(4);
                                   b.type('x');
                                 },
                                 "a   xb", 0, 5}),
    [](const ::testing::TestParamInfo<BufferCase>& i) { return std::string(i.param.name); });

class MemoEditorTest : public testing::UiTest {
 protected:
  MemoEditCall call(const std::string& text) {
    MemoEditCall c;
    c.top = 15;
    c.left = 0;
    c.bottom = 23;
    c.right = 79;
    c.title = "Observatii";
    c.text = text;
    return c;
  }
};

TEST_F(MemoEditorTest, CtrlWKeepsWhatWasTyped) {
  con.queueText("Prima");
  con.queueKeys({k::kEnter});
  con.queueText("Doua linie");
  con.queueKeys({k::kBackspace, k::kBackspace, k::kBackspace, k::kBackspace, k::kBackspace, k::kUp,
                 k::kHome, k::kDel, k::kCtrlW});
  auto kept = editMemo(session, call("vechi"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "rima\r\nDoua vechi");
  // The window is gone and the screen below it is back.
  EXPECT_EQ(screenText().find("Observatii"), std::string::npos);
}

TEST_F(MemoEditorTest, CtrlHomeAndCtrlEndGoToTheWindowsFirstAndLastLines) {
  con.queueKeys({k::kCtrlEnd});
  con.queueText("X");
  con.queueKeys({k::kCtrlHome});
  con.queueText("Y");
  con.queueKeys({k::kCtrlW});
  auto kept = editMemo(session, call("abc\r\nde\r\nfgh"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "Yabc\r\nde\r\nfghX");
}

TEST_F(MemoEditorTest, EscDropsTheChanges) {
  con.queueText("nimic");
  con.queueKeys({k::kEsc});
  EXPECT_FALSE(editMemo(session, call("vechi")));
}

TEST_F(MemoEditorTest, F6MovesTheWindowAndKeepsTheText) {
  MemoEditCall c = call("");
  c.wholeFirst = true;
  con.queueText("abc");
  con.queueKeys({k::f(6)});
  con.queueText("d");
  con.queueKeys({k::kCtrlW});
  // The first window spans the screen below the title row; after F6 it is back at row 15.
  auto kept = editMemo(session, c);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "abcd");
}

TEST_F(MemoEditorTest, TheWindowShowsTheTextAndWhereTheCursorIs) {
  ::payora::testing::PlayedConsole played(25, 80);
  attachConsole(session, &played);
  played.when("", {k::kDown, k::kEnd});
  played.then("Lin:2  Col:9", [&] {
    std::string screen = played.text();
    EXPECT_NE(screen.find("Pag:1  Lin:2  Col:9"), std::string::npos) << screen;
    EXPECT_NE(screen.find("doi trei"), std::string::npos) << screen;
    // Six rows are too low for the title: they are left to the text.
    EXPECT_EQ(screen.find("Observatii"), std::string::npos) << screen;
  });
  played.when("", {k::kEsc});
  MemoEditCall c = call("unu\r\ndoi trei");
  c.bottom = 20;
  EXPECT_FALSE(editMemo(session, c));
  EXPECT_TRUE(played.steps.empty());
  EXPECT_TRUE(played.unmet.empty()) << (played.unmet.empty() ? "" : played.unmet[0]);
  attachConsole(session, &con);
}

TEST_F(MemoEditorTest, ATextOnlyShownIsNotChanged) {
  MemoEditCall c = call("vechi");
  c.editable = false;
  std::size_t before = con.beeps().size();
  con.queueText("x");
  con.queueKeys({k::kCtrlW});
  EXPECT_FALSE(editMemo(session, c));
  EXPECT_EQ(con.beeps().size(), before + 1);
}

}  // namespace
}  // namespace payora::ui
