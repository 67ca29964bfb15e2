#include "setup/VaccineEditor.h"
#include "SetupFixture.h"

#include <gtest/gtest.h>

using namespace setuptest;
using mirelto::setup::EditOutcome;
using mirelto::setup::VaccineEditor;

namespace {

const QString Birth = QStringLiteral("出生时");

QStringList names(const QList<VaccineRow> &rows) {
    QStringList result;
    for (const VaccineRow &r : rows)
        result << r.name;
    return result;
}

class VaccineEditorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data.ok()) << data.errors().toStdString(); }

    std::unique_ptr<VaccineEditor> editorOver(const QList<VaccineRow> &rows) {
        data.setVaccines(rows);
        auto editor = std::make_unique<VaccineEditor>(data.start());
        editor->fillReferenceList();
        return editor;
    }

    SetupData data;
};

TEST_F(VaccineEditorTest, AddAppendsTheRowAtTheEndAndOffersItsName) {
    auto editor = editorOver({row("A"), row("B", "A")});
    const EditOutcome outcome = editor->add(row("C", "B", "三岁", "星期五"));
    EXPECT_TRUE(outcome.stored);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_EQ(editor->editCount(), 1);
    EXPECT_EQ(cells(data.vaccines()).last(),
              (QStringList{"C", "B", QStringLiteral("三岁"), QStringLiteral("星期五")}));
    EXPECT_EQ(editor->referenceList(), (QStringList{Birth, "A", "B", "C"}));
    // Re-read: the first row is current again.
    EXPECT_EQ(editor->binding().position(), 0);
}

TEST_F(VaccineEditorTest, AddingAnExistingNameGivesTwoRowsAndTwoEntries) {
    auto editor = editorOver({row("A")});
    EXPECT_TRUE(editor->add(row("A")).stored);
    EXPECT_EQ(names(data.vaccines()), (QStringList{"A", "A"}));
    EXPECT_EQ(editor->referenceList(), (QStringList{Birth, "A", "A"}));
}

TEST_F(VaccineEditorTest, AddToAnEmptyTableStoresTheRow) {
    auto editor = editorOver({});
    EXPECT_EQ(editor->referenceList(), QStringList{Birth});
    EXPECT_FALSE(editor->hasRows());
    EXPECT_TRUE(editor->add(row("A")).stored);
    EXPECT_TRUE(editor->hasRows());
    EXPECT_EQ(editor->referenceList(), (QStringList{Birth, "A"}));
}

TEST_F(VaccineEditorTest, DeletingAReferencedRowSendsItsDependantsToBirth) {
    auto editor = editorOver({row("A"), row("B", "A"), row("C", "A"), row("D", "B")});
    ASSERT_EQ(editor->binding().position(), 0); // A is current
    const EditOutcome outcome = editor->remove();
    EXPECT_TRUE(outcome.stored);
    EXPECT_EQ(editor->editCount(), 1);
    EXPECT_EQ(cells(data.vaccines()),
              cells(QList<VaccineRow>{row("B", Birth), row("C", Birth), row("D", "B")}));
    EXPECT_EQ(editor->referenceList(), (QStringList{Birth, "B", "C", "D"}));
}

TEST_F(VaccineEditorTest, RenamingARowDoesNotCarryTheNewNameToItsDependants) {
    auto editor = editorOver({row("A"), row("B", "A")});
    EXPECT_TRUE(editor->change(row("A2")).stored);
    EXPECT_EQ(cells(data.vaccines()), cells(QList<VaccineRow>{row("A2"), row("B", Birth)}));
    EXPECT_EQ(editor->referenceList(), (QStringList{Birth, "A2", "B"}));
}

// A step of an editing visit: the row (by its present name) and what is done.
struct RenameStep {
    QString at;      // the current row's name; empty to add
    QString newName; // empty to delete
};

struct RenameCase {
    const char *what;
    QList<RenameStep> steps;
    QHash<QString, QString> expected; // present name -> name in the card file
};

class RenamedFrom : public VaccineEditorTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenamedFrom, FollowsEachRowToItsFirstName) {
    auto editor = editorOver({row("A"), row("B"), row("C")});
    for (const RenameStep &step : GetParam().steps) {
        if (step.at.isEmpty()) {
            ASSERT_TRUE(editor->add(row(step.newName)).stored);
            continue;
        }
        const int place = static_cast<int>(names(data.vaccines()).indexOf(step.at));
        ASSERT_GE(place, 0) << step.at.toStdString();
        editor->binding().setPosition(place);
        if (step.newName.isEmpty())
            ASSERT_TRUE(editor->remove().stored);
        else
            ASSERT_TRUE(editor->change(row(step.newName)).stored);
    }
    EXPECT_EQ(editor->renamedFrom(), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Visits, RenamedFrom,
    ::testing::Values(
        RenameCase{"a rename", {{"A", "A2"}}, {{"A2", "A"}}},
        RenameCase{"a change that keeps the name", {{"B", "B"}}, {}},
        RenameCase{"renamed twice", {{"A", "A2"}, {"A2", "A3"}}, {{"A3", "A"}}},
        RenameCase{"renamed back", {{"A", "A2"}, {"A2", "A"}}, {}},
        RenameCase{"two rows swap names through a third",
                   {{"A", "T"}, {"B", "A"}, {"T", "B"}},
                   {{"A", "B"}, {"B", "A"}}},
        RenameCase{"deleted and another added", {{"A", ""}, {"", "D"}}, {}},
        RenameCase{"renamed, then deleted", {{"A", "A2"}, {"A2", ""}}, {}},
        RenameCase{"an added row renamed", {{"", "D"}, {"D", "E"}}, {{"E", "D"}}}),
    [](const auto &param) { return std::to_string(param.index); });

TEST_F(VaccineEditorTest, ChangeWritesTheCurrentRowOnly) {
    auto editor = editorOver({row("A"), row("B"), row("C")});
    editor->binding().setPosition(1);
    EXPECT_TRUE(editor->change(row("B", "A", "二岁", "15日")).stored);
    EXPECT_EQ(cells(data.vaccines()),
              cells(QList<VaccineRow>{row("A"), row("B", "A", "二岁", "15日"), row("C")}));
    EXPECT_EQ(editor->binding().position(), 0);
}

TEST_F(VaccineEditorTest, ChangeAndDeleteOnAnEmptyTableOnlyCount) {
    auto editor = editorOver({});
    EXPECT_FALSE(editor->change(row("A")).stored);
    EXPECT_FALSE(editor->remove().stored);
    EXPECT_EQ(editor->editCount(), 2);
    EXPECT_TRUE(data.vaccines().isEmpty());
}

TEST_F(VaccineEditorTest, DeletingTheLastRowLeavesBirthAlone) {
    auto editor = editorOver({row("A")});
    EXPECT_TRUE(editor->remove().stored);
    EXPECT_FALSE(editor->hasRows());
    EXPECT_EQ(editor->referenceList(), QStringList{Birth});
}

TEST_F(VaccineEditorTest, RepairKeepsBirthAndSelfReferencesAndMendsDanglingOnes) {
    auto editor = editorOver({row("A"), row("B", "gone"), row("C", ""), row("D", "A")});
    ASSERT_TRUE(editor->repairReferences());
    EXPECT_EQ(cells(data.vaccines()),
              cells(QList<VaccineRow>{row("A"), row("B", Birth), row("C", Birth), row("D", "A")}));
}

TEST_F(VaccineEditorTest, ALoopIsRefusedAndNothingIsStored) {
    auto editor = editorOver({row("A"), row("B", "A"), row("C", "B")});
    const auto before = cells(data.vaccines());
    // A now counting from C: A -> C -> B -> A.
    const EditOutcome outcome = editor->change(row("A", "C"));
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(outcome.refused);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("循环"))) << outcome.message.toStdString();
    for (const char *name : {"A", "B", "C"})
        EXPECT_TRUE(outcome.message.contains(name));
    EXPECT_EQ(cells(data.vaccines()), before);
    EXPECT_EQ(editor->editCount(), 1); // confirmed, so counted
}

struct LoopCase {
    const char *what;
    QList<VaccineRow> before;
    int row; // the edited row; before.size() for an add
    VaccineRow entry;
    QStringList loop; // empty: allowed
};

class LoopCheck : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopCheck, FindsTheLoopAnEditWouldMake) {
    const LoopCase &c = GetParam();
    EXPECT_EQ(VaccineEditor::loopCreatedBy(c.before, c.row, c.entry), c.loop) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopCheck,
    ::testing::Values(
        LoopCase{"new row counting from itself", {row("A")}, 1, row("B", "B"), {"B"}},
        LoopCase{"row changed to count from itself", {row("A")}, 0, row("A", "A"), {"A"}},
        LoopCase{"two rows", {row("A"), row("B", "A")}, 0, row("A", "B"), {"A", "B"}},
        LoopCase{
            "rename closes a loop", {row("A", "X"), row("B", "A")}, 1, row("X", "A"), {"X", "A"}},
        LoopCase{"plain chain", {row("A"), row("B", "A")}, 1, row("B", "A"), {}},
        LoopCase{"add counting from a row", {row("A")}, 1, row("B", "A"), {}},
        LoopCase{"old loop elsewhere is not this edit's",
                 {row("A", "B"), row("B", "A"), row("C")},
                 2,
                 row("C", "出生时", "二岁"),
                 {}},
        LoopCase{"breaking an old loop", {row("A", "B"), row("B", "A")}, 0, row("A"), {}}),
    [](const auto &param) { return std::to_string(param.index); });

} // namespace
