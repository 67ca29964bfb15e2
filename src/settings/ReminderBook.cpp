#include "ReminderBook.h"

#include "store/Schema.h"
#include "store/TableBinding.h"

namespace mirelto::settings {

namespace schema = store::schema;

ReminderBook::ReminderBook(store::TableBinding &datTell) : m_datTell(datTell) {}

Reminder ReminderBook::current() const {
    // The list addresses the fields by position, the writes by name.
    Reminder r;
    if (m_datTell.eof() || m_datTell.bof())
        return r;
    r.event = m_datTell.text(0);
    r.year = m_datTell.text(1);
    r.month = m_datTell.text(2);
    r.day = m_datTell.text(3);
    r.daysAhead = m_datTell.text(4);
    return r;
}

QStringList ReminderBook::lines() {
    QStringList lines;
    while (!m_datTell.eof()) {
        lines << reminder::line(current());
        m_datTell.moveNext();
    }
    return lines;
}

Reminder ReminderBook::first() {
    m_datTell.refresh();
    return current();
}

bool ReminderBook::standOn(int line) {
    m_datTell.moveFirst();
    if (line > 0)
        m_datTell.move(line);
    return line >= 0 && !m_datTell.eof();
}

Reminder ReminderBook::read(int line) {
    if (!standOn(line))
        return {};
    return current();
}

bool ReminderBook::write(const Reminder &r) {
    const std::optional<int> days = reminder::daysAheadValue(r.daysAhead);
    if (!days) {
        m_error = QStringLiteral("“距事件日期几天开始提醒您”须是 0 到 %1 之间的整数。")
                      .arg(reminder::MaxDaysAhead);
        m_datTell.cancelUpdate();
        return false;
    }
    const bool set = m_datTell.setValue(schema::ReminderYear, r.year) &&
                     m_datTell.setValue(schema::ReminderMonth, r.month) &&
                     m_datTell.setValue(schema::ReminderDay, r.day) &&
                     m_datTell.setValue(schema::ReminderEvent, r.event) &&
                     m_datTell.setValue(schema::ReminderDaysAhead, QString::number(*days));
    if (!set || !m_datTell.update()) {
        m_error = m_datTell.errorText();
        m_datTell.cancelUpdate();
        m_datTell.refresh();
        return false;
    }
    m_datTell.refresh();
    return true;
}

bool ReminderBook::add(const Reminder &reminder) {
    m_error.clear();
    if (!reminder::daysAheadValue(reminder.daysAhead))
        return write(reminder); // refuses before a record is started
    m_datTell.addNew();
    return write(reminder);
}

bool ReminderBook::change(int line, const Reminder &reminder) {
    m_error.clear();
    if (!standOn(line)) {
        m_error = QStringLiteral("所选的提醒已不存在。");
        m_datTell.refresh();
        return false;
    }
    return write(reminder);
}

bool ReminderBook::remove(int line) {
    m_error.clear();
    bool ok = false;
    if (!standOn(line))
        m_error = QStringLiteral("所选的提醒已不存在。");
    else if (!(ok = m_datTell.remove()))
        m_error = m_datTell.errorText();
    m_datTell.refresh();
    return ok;
}

} // namespace mirelto::settings
