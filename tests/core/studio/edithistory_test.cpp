#include "studio/edithistory.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

Project titled(const std::string& title)
{
    Project edit;
    edit.id = "e1";
    edit.title = title;
    return edit;
}

// Undo walks back through the edits as they were, redo forward, and a new change after an undo
// drops what could have been redone.
TEST(EditHistory, UndoesAndRedoesWholeEdits)
{
    EditHistory history;
    EXPECT_FALSE(history.undo(titled("a")).has_value());
    history.record(titled("a"));
    history.record(titled("b"));
    auto back = history.undo(titled("c"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "b");
    back = history.undo(*back);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "a");
    EXPECT_FALSE(history.canUndo());
    auto forward = history.redo(*back);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->title, "b");
    history.record(*forward);
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.redo(titled("x")).has_value());
}

// Typing joins one step; another kind of change, or an undo, starts a new one.
TEST(EditHistory, TypingJoinsOneStepUntilSomethingElseHappens)
{
    EditHistory history;
    history.record(titled(""), "title");
    history.record(titled("H"), "title");
    history.record(titled("Hi"), "title");
    history.record(titled("Hi!"));
    history.record(titled("Hi!"), "title");
    auto back = history.undo(titled("Hi!?"));
    EXPECT_EQ(back->title, "Hi!");
    back = history.undo(*back);
    EXPECT_EQ(back->title, "Hi!");
    back = history.undo(*back);
    EXPECT_EQ(back->title, "");
    EXPECT_FALSE(history.canUndo());
}

TEST(EditHistory, KeepsAtMostItsSteps)
{
    EditHistory history;
    for (std::size_t k = 0; k < EditHistory::kMaxSteps + 5; ++k) {
        history.record(titled(std::to_string(k)));
    }
    Project at = titled("now");
    std::size_t undone = 0;
    while (auto back = history.undo(at)) {
        at = *back;
        ++undone;
    }
    EXPECT_EQ(undone, EditHistory::kMaxSteps);
    EXPECT_EQ(at.title, "5");
}

} // namespace
} // namespace tellwave
