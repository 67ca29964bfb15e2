#pragma once

// What the main panel's window tests share: the main window over fresh data
// files, the keys that fill its boxes and lists, and the dose window answered
// by keys.
#include "TempFolder.h"
#include "WindowTests.h"
#include "doses/DoseRecords.h"
#include "doses/ui/DoseEntryDialog.h"

#include "schedule/DueDates.h"
#include "schedule/Notice.h"
#include "schedule/VaccineTable.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace mainpaneltests {

using namespace mirelto;
using schedule::MainPanel;
using widgets::MessageBox;
using windowtests::clearBox;
using windowtests::typeChinese;
namespace schema = store::schema;

inline void retype(QLineEdit *box, const QString &text) {
    clearBox(box);
    QTest::keyClicks(box, text);
}

// Picks an entry of a drop-down list with the arrow keys, as the operator may.
inline bool choose(QComboBox *list, const QString &text) {
    const int target = list->findText(text);
    if (target < 0)
        return false;
    list->setFocus();
    for (int guard = 0; list->currentIndex() != target && guard < 200; ++guard)
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == target;
}

inline void moveOver(QWidget *widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    qApp->notify(widget, &move);
}

// Every change of a widget's enabled state, in order.
class EnabledLog : public QObject {
public:
    explicit EnabledLog(QWidget *watched) : m_watched(watched) {
        watched->installEventFilter(this);
    }
    QList<bool> changes;

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (object == m_watched && event->type() == QEvent::EnabledChange)
            changes << m_watched->isEnabled();
        return false;
    }

private:
    QWidget *m_watched;
};

inline QDate dateOf(const QList<schedule::ScheduleEntry> &schedule, const QString &name) {
    for (const schedule::ScheduleEntry &entry : schedule) {
        if (entry.name == name)
            return entry.date;
    }
    return {};
}

inline QStringList itemsOf(const QComboBox *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

inline QStringList linesOf(const QString &notice) {
    return notice.split(schedule::LineBreak);
}

// Answers, by keys, the dose entry window that the save opens for the given
// dates: each dose recorded without a code for the reason given, or, with
// no reason, the window closed with Escape. Keeps what each dose showed.
class DoseWindowAnswer : public QObject {
public:
    explicit DoseWindowAnswer(QString reason) : m_reason(std::move(reason)) {
        QTimer::singleShot(0, this, &DoseWindowAnswer::answer);
    }

    bool opened = false;
    QStringList vaccines;
    QList<QDate> dates;
    QList<bool> dateFixed;
    QString problem; // a refusal the window showed, which closed it

private:
    void answer() {
        auto *entry = qobject_cast<doses::DoseEntryDialog *>(QApplication::activeModalWidget());
        if (!entry) {
            if (++m_waits < 200)
                QTimer::singleShot(10, this, &DoseWindowAnswer::answer);
            return;
        }
        opened = true;
        if (m_reason.isEmpty()) {
            QTest::keyClick(entry, Qt::Key_Escape);
            return;
        }
        for (int guard = 0; entry->isVisible() && guard < 20; ++guard) {
            vaccines << entry->CobVaccine()->currentText();
            dates << entry->DatGiven()->date();
            dateFixed << !entry->DatGiven()->isEnabled();
            if (entry->TxtGivenBy()->text().isEmpty())
                typeChinese(entry->TxtGivenBy(), QStringLiteral("李护士"));
            QTest::mouseClick(entry->ChkNoCode(), Qt::LeftButton, {}, QPoint(4, 4)); // 无追溯码
            typeChinese(entry->TxtReason(), m_reason);
            QTest::keyClick(entry->TxtReason(), Qt::Key_Return);
            if (!entry->LabProblem()->text().isEmpty()) {
                problem = entry->LabProblem()->text();
                QTest::keyClick(entry, Qt::Key_Escape);
            }
        }
    }

    QString m_reason;
    int m_waits = 0;
};

// The main window over fresh data files, and what the main panel's tests do
// with it.
class MainPanelDesk {
protected:
    void startTestCase();
    void openDesk();
    void closeDesk();
    void openWindow();
    void preview(const QString &born, const QString &card);
    void fillCard(const QString &number, const QString &father, const QString &child,
                  const QString &address, const QString &sex);
    int cardCount();

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
    std::unique_ptr<shell::FrmGen> m_frm;
    MainPanel *m_panel = nullptr;
};

inline void MainPanelDesk::startTestCase() {
    // No print service answers here: the system has no printer.
    qputenv("CUPS_SERVER", "/nonexistent/mirelto-no-print-service.sock");
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
}

inline void MainPanelDesk::openDesk() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    MessageBox::clear();
    openWindow();
}

// A fresh main window over the data files as they stand.
inline void MainPanelDesk::openWindow() {
    m_frm.reset();
    m_frm = std::make_unique<shell::FrmGen>(m_files);
    m_frm->Timer1()->stop();
    m_frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frm.get()));
    m_panel = m_frm->mainPanel();
}

inline void MainPanelDesk::closeDesk() {
    m_frm.reset();
    m_files = store::DataFiles{};
    m_folder.reset();
}

inline void MainPanelDesk::preview(const QString &born, const QString &card) {
    retype(m_panel->Txtborn(), born);
    retype(m_panel->Txtjk(), card);
    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
}

inline void MainPanelDesk::fillCard(const QString &number, const QString &father,
                                    const QString &child, const QString &address,
                                    const QString &sex) {
    retype(m_panel->TxtSR(0), number);
    clearBox(m_panel->TxtSR(1));
    typeChinese(m_panel->TxtSR(1), father);
    clearBox(m_panel->TxtSR(2));
    typeChinese(m_panel->TxtSR(2), child);
    clearBox(m_panel->TxtSR(3));
    typeChinese(m_panel->TxtSR(3), address);
    QVERIFY(choose(m_panel->CmbSex(), sex));
}

inline int MainPanelDesk::cardCount() {
    QString error;
    auto db = store::Database::open(m_files.cards->path(), &error);
    return db ? static_cast<int>(db->count(schema::CardTable).value_or(-1)) : -1;
}

} // namespace mainpaneltests
