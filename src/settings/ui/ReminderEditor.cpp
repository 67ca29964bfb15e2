#include "ReminderEditor.h"

#include "PanelLook.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace mirelto::settings {

namespace {

// Marks a list entry added only to show a stored word the list does not offer.
constexpr int ForeignRole = Qt::UserRole + 1;

QComboBox *wordList(QWidget *panel, const QString &name, const QStringList &words, int x) {
    auto *list = new QComboBox(panel);
    list->setObjectName(name);
    list->setGeometry(x, 32, 57, 20);
    list->addItems(words);
    list->setCurrentIndex(-1);
    list->setMaxVisibleItems(12);
    look::paintEntry(list);
    look::compactList(list);
    return list;
}

// Shows a stored word in a list-only list; a word the list does not offer
// is shown as an extra entry rather than dropped.
void showWord(QComboBox *list, const QString &word) {
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->itemData(i, ForeignRole).toBool())
            list->removeItem(i);
    }
    if (word.isEmpty()) {
        list->setCurrentIndex(-1);
        return;
    }
    int index = list->findText(word);
    if (index < 0) {
        list->addItem(word);
        index = list->count() - 1;
        list->setItemData(index, true, ForeignRole);
    }
    list->setCurrentIndex(index);
}

QPushButton *button(QWidget *panel, const QString &name, const QString &text, int y) {
    auto *b = new QPushButton(text, panel);
    b->setObjectName(name);
    b->setGeometry(232, y, 73, 33);
    b->setEnabled(false);
    look::paintButton(b);
    return b;
}

} // namespace

ReminderEditor::ReminderEditor(QWidget *panel, store::TableBinding &datTell, QObject *parent)
    : QObject(parent), m_panel(panel), m_book(datTell) {
    buildControls(panel);
}

void ReminderEditor::buildControls(QWidget *panel) {
    look::heading(panel, QStringLiteral("Labtell(6)"), QStringLiteral("事件提醒设置："), 8, 16);
    look::label(panel, QStringLiteral("Labtell(0)"), QStringLiteral("需要提醒事件日期："), 8, 34);
    m_Cmbtelly = wordList(panel, QStringLiteral("Cmbtelly"),
                          reminder::yearWords(QDate::currentDate().year()), 120);
    m_Cmbtelly->setAccessibleName(QStringLiteral("提醒事件日期：年"));
    m_Cmbtellm = wordList(panel, QStringLiteral("Cmbtellm"), reminder::monthWords(), 184);
    m_Cmbtellm->setAccessibleName(QStringLiteral("提醒事件日期：月"));
    m_Cmbtelld = wordList(panel, QStringLiteral("Cmbtelld"), reminder::dayWords(), 248);
    m_Cmbtelld->setAccessibleName(QStringLiteral("提醒事件日期：日"));

    QLabel *describeCaption =
        look::label(panel, QStringLiteral("Labtell(1)"), QStringLiteral("事件描述："), 8, 58);
    m_Txtell = new QLineEdit(panel);
    m_Txtell->setObjectName(QStringLiteral("Txtell"));
    describeCaption->setBuddy(m_Txtell);
    m_Txtell->setGeometry(64, 56, 241, 18);
    look::paintEntry(m_Txtell);

    QLabel *aheadCaption = look::label(panel, QStringLiteral("Labtell(5)"),
                                       QStringLiteral("距事件日期几天开始提醒您："), 8, 82);
    m_Cmbtellf = new QComboBox(panel);
    m_Cmbtellf->setObjectName(QStringLiteral("Cmbtellf"));
    aheadCaption->setBuddy(m_Cmbtellf);
    m_Cmbtellf->setGeometry(168, 80, 57, 20);
    m_Cmbtellf->setEditable(true);
    m_Cmbtellf->lineEdit()->setAccessibleName(aheadCaption->text());
    m_Cmbtellf->setInsertPolicy(QComboBox::NoInsert);
    m_Cmbtellf->addItems(reminder::daysAheadChoices());
    m_Cmbtellf->setCurrentIndex(0);
    m_Cmbtellf->setMaxVisibleItems(12);
    look::paintEntry(m_Cmbtellf);
    look::compactList(m_Cmbtellf);

    m_ListTell = new QListWidget(panel);
    m_ListTell->setObjectName(QStringLiteral("ListTell"));
    m_ListTell->setAccessibleName(QStringLiteral("提醒事件列表"));
    m_ListTell->setGeometry(8, 108, 217, 100);
    look::paintEntry(m_ListTell);

    m_CmdNewt = button(panel, QStringLiteral("CmdNewt"), QStringLiteral("新增"), 96);
    m_CmdRent = button(panel, QStringLiteral("CmdRent"), QStringLiteral("修改"), 136);
    m_CmdDelt = button(panel, QStringLiteral("CmdDelt"), QStringLiteral("删除"), 176);

    for (QComboBox *list : {m_Cmbtelly, m_Cmbtellm, m_Cmbtelld, m_Cmbtellf})
        connect(list, &QComboBox::currentTextChanged, this, &ReminderEditor::entryChange);
    connect(m_Txtell, &QLineEdit::textChanged, this, &ReminderEditor::entryChange);
    connect(m_ListTell, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { listTellClick(m_ListTell->row(item)); });
    // Enter on a line chooses it as a click does; moving with the arrows alone
    // does not, so Tab through the list never overwrites what was typed.
    connect(m_ListTell, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { listTellClick(m_ListTell->row(item)); });
    connect(m_CmdNewt, &QPushButton::clicked, this, &ReminderEditor::cmdNewtClick);
    connect(m_CmdRent, &QPushButton::clicked, this, &ReminderEditor::cmdRentClick);
    connect(m_CmdDelt, &QPushButton::clicked, this, &ReminderEditor::cmdDeltClick);
}

void ReminderEditor::firstFill() {
    rebuildList();
    const Reminder first = m_book.first();
    if (!first.year.isEmpty())
        load(first);
}

void ReminderEditor::load(const Reminder &reminder) {
    showWord(m_Cmbtelly, reminder.year);
    showWord(m_Cmbtellm, reminder.month);
    showWord(m_Cmbtelld, reminder.day);
    m_Cmbtellf->setEditText(reminder.daysAhead);
    m_Txtell->setText(reminder.event);
}

Reminder ReminderEditor::entries() const {
    return {m_Txtell->text(), m_Cmbtelly->currentText(), m_Cmbtellm->currentText(),
            m_Cmbtelld->currentText(), m_Cmbtellf->currentText()};
}

void ReminderEditor::rebuildList() {
    m_ListTell->clear();
    m_ListTell->addItems(m_book.lines());
    m_chosen = -1;
}

void ReminderEditor::entryChange() {
    const Reminder r = entries();
    const bool complete = !r.year.isEmpty() && !r.month.isEmpty() && !r.day.isEmpty() &&
                          !r.daysAhead.isEmpty() && !r.event.isEmpty();
    m_CmdNewt->setEnabled(complete);
    if (!complete)
        m_CmdRent->setEnabled(false);
    else if (m_chosen >= 0)
        m_CmdRent->setEnabled(true);
}

void ReminderEditor::listTellClick(int line) {
    if (line < 0 || line >= m_ListTell->count())
        return;
    m_chosen = line;
    load(m_book.read(line));
    m_CmdRent->setEnabled(true);
    m_CmdDelt->setEnabled(true);
}

void ReminderEditor::afterWrite(bool written) {
    if (!written) {
        // Nothing was stored: the list and the chosen line stay as they were.
        widgets::MessageBox::inform(m_panel, m_book.errorText(),
                                    widgets::MessageBox::Icon::Warning);
        return;
    }
    rebuildList();
    m_CmdRent->setEnabled(false);
    m_CmdDelt->setEnabled(false);
}

void ReminderEditor::cmdNewtClick() {
    afterWrite(m_book.add(entries()));
}

void ReminderEditor::cmdRentClick() {
    if (m_chosen < 0)
        return;
    afterWrite(m_book.change(m_chosen, entries()));
}

void ReminderEditor::cmdDeltClick() {
    if (m_chosen < 0)
        return;
    afterWrite(m_book.remove(m_chosen));
}

} // namespace mirelto::settings
