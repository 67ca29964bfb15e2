// The reminder editor's words and lines, and its writes through the binding.
#include "settings/Reminder.h"
#include "QtPrinters.h"
#include "TempFolder.h"
#include "settings/ReminderBook.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mirelto;
using settings::Reminder;
namespace reminder = settings::reminder;

namespace {

struct LineCase {
    Reminder reminder;
    const char *line;
};

class ReminderLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReminderLine, RunsTheFieldsTogether) {
    EXPECT_EQ(reminder::line(GetParam().reminder), QString::fromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReminderLine,
    ::testing::Values(
        LineCase{{QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
                  QStringLiteral("21日"), QStringLiteral("5")},
                 "每年3月21日:开会,5天前提醒。"},
        LineCase{{QStringLiteral("体检"), QStringLiteral("2031年"), QStringLiteral("每月"),
                  QStringLiteral("每日"), QStringLiteral("0")},
                 "2031年每月每日:体检,0天前提醒。"},
        // An empty field adds nothing; the signs stay.
        LineCase{{QString(), QStringLiteral("每年"), QString(), QStringLiteral("1日"), QString()},
                 "每年1日:,天前提醒。"}));

struct DaysCase {
    const char *typed;
    std::optional<int> value;
};

class DaysAhead : public ::testing::TestWithParam<DaysCase> {};

TEST_P(DaysAhead, WholeNumbersFromZeroTo365) {
    EXPECT_EQ(reminder::daysAheadValue(QString::fromUtf8(GetParam().typed)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, DaysAhead,
                         ::testing::Values(DaysCase{"0", 0}, DaysCase{"31", 31}, DaysCase{" 7 ", 7},
                                           DaysCase{"１５", 15}, // full-width digits
                                           DaysCase{"365", 365}, DaysCase{"366", std::nullopt},
                                           DaysCase{"-1", std::nullopt},
                                           DaysCase{"2.5", std::nullopt},
                                           DaysCase{"1e2", std::nullopt},
                                           DaysCase{"五", std::nullopt}, DaysCase{"", std::nullopt},
                                           DaysCase{"0005", std::nullopt}));

TEST(ReminderWords, YearsRunFrom2000ToTenYearsAhead) {
    const QStringList years = reminder::yearWords(2026);
    ASSERT_EQ(years.size(), 1 + (2036 - 2000 + 1));
    EXPECT_EQ(years.first(), QStringLiteral("每年"));
    EXPECT_EQ(years.at(1), QStringLiteral("2000年"));
    EXPECT_EQ(years.last(), QStringLiteral("2036年"));
    EXPECT_TRUE(years.contains(QStringLiteral("2021年")));

    EXPECT_EQ(reminder::monthWords().size(), 13);
    EXPECT_EQ(reminder::monthWords().last(), QStringLiteral("12月"));
    EXPECT_EQ(reminder::dayWords().size(), 32);
    EXPECT_EQ(reminder::dayWords().last(), QStringLiteral("31日"));
    EXPECT_EQ(reminder::daysAheadChoices().first(), QStringLiteral("0"));
    EXPECT_EQ(reminder::daysAheadChoices().last(), QStringLiteral("31"));
}

class ReminderBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList errors;
        ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors));
        binding =
            std::make_unique<store::TableBinding>(*files.adjust, store::schema::ReminderTable);
    }
    QStringList storedEvents() {
        QStringList events;
        store::TableBinding fresh(*files.adjust, store::schema::ReminderTable);
        for (const QVariant &v : fresh.column(0))
            events << v.toString();
        return events;
    }
    static Reminder meeting(const QString &event) {
        return {event, QStringLiteral("每年"), QStringLiteral("3月"), QStringLiteral("21日"),
                QStringLiteral("5")};
    }
    TempFolder folder;
    store::DataFiles files;
    std::unique_ptr<store::TableBinding> binding;
};

TEST_F(ReminderBookTest, AddChangeRemoveWriteAtOnce) {
    settings::ReminderBook book(*binding);
    ASSERT_TRUE(book.add(meeting(QStringLiteral("开会"))));
    ASSERT_TRUE(book.add(meeting(QStringLiteral("体检"))));
    ASSERT_TRUE(book.add(meeting(QStringLiteral("盘点"))));
    EXPECT_EQ(storedEvents(), (QStringList{QStringLiteral("开会"), QStringLiteral("体检"),
                                           QStringLiteral("盘点")}));

    ASSERT_TRUE(book.change(1, meeting(QStringLiteral("年检"))));
    EXPECT_EQ(book.read(1).event, QStringLiteral("年检"));
    ASSERT_TRUE(book.remove(0));
    EXPECT_EQ(storedEvents(), (QStringList{QStringLiteral("年检"), QStringLiteral("盘点")}));

    binding->moveFirst();
    EXPECT_EQ(book.lines(), (QStringList{QStringLiteral("每年3月21日:年检,5天前提醒。"),
                                         QStringLiteral("每年3月21日:盘点,5天前提醒。")}));
    EXPECT_TRUE(binding->eof());
}

TEST_F(ReminderBookTest, RefusedWritesLeaveTheTableAsItWas) {
    settings::ReminderBook book(*binding);
    ASSERT_TRUE(book.add(meeting(QStringLiteral("开会"))));

    Reminder badDays = meeting(QStringLiteral("体检"));
    badDays.daysAhead = QStringLiteral("abc");
    EXPECT_FALSE(book.add(badDays));
    EXPECT_FALSE(book.errorText().isEmpty());
    EXPECT_FALSE(book.change(0, badDays));

    const Reminder tooLong = meeting(QString(256, QChar(0x4E8B)));
    EXPECT_FALSE(book.add(tooLong));
    EXPECT_TRUE(book.errorText().contains(QStringLiteral("事件")))
        << book.errorText().toStdString();
    EXPECT_FALSE(book.change(0, tooLong));

    EXPECT_EQ(storedEvents(), QStringList{QStringLiteral("开会")});
    EXPECT_EQ(book.read(0), meeting(QStringLiteral("开会")));
    EXPECT_FALSE(binding->isEditing());
}

} // namespace
