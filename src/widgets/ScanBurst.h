#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace mirelto::widgets {

// Tells a barcode scanner from a person at the keyboard. A scanner types a
// whole code a few milliseconds a character and ends it with Enter; typed
// into the card grid it would edit the 编号 cell, typed into the date of the
// dose entry it would be lost. A window that takes scans registers a
// ScanTarget; a burst typed anywhere in that window is then undone where it
// landed and handed to the target whole.
//
// Keys go on to the focus as they come, never held back: a person's typing
// (slower than MaxGapMs between keys, or without Enter, or with a blank)
// reaches the box at once, and keys pressed while a scan is handled wait in
// the window system's queue like any other. A box made for codes
// (ScanCodeBox) takes a scan as typed.
class ScanTarget {
public:
    // ready(where): whether a burst that began in the widget `where` is a
    // scan for this window; take(code): what the window does with it, called
    // from the event loop after the burst's Enter.
    ScanTarget(QWidget *window, std::function<bool(QWidget *where)> ready,
               std::function<void(const QString &code)> take);
    ~ScanTarget();
    ScanTarget(const ScanTarget &) = delete;
    ScanTarget &operator=(const ScanTarget &) = delete;

    QWidget *window() const { return m_window; }
    bool ready(QWidget *where) const { return m_ready(where); }
    void take(const QString &code) const { m_take(code); }

private:
    QPointer<QWidget> m_window;
    std::function<bool(QWidget *)> m_ready;
    std::function<void(const QString &)> m_take;
};

// A button whose mnemonic (Alt and its letter) clicks it at once, instead of
// after the 100 ms of the pressed look Qt shows first: the window it opens
// is there for a scan that follows the keys.
void clickAtOnce(QAbstractButton *button);

class ScanBurst : public QObject {
    Q_OBJECT
public:
    // A scanner's keys come faster than this; a person's, key after key, do not.
    static constexpr int MaxGapMs = 50;
    // The shortest burst taken for a code (a traceability code has 20
    // characters, a GS1 one more).
    static constexpr int MinLength = 8;

    static ScanBurst &instance();
    void add(ScanTarget *target);
    void remove(ScanTarget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScanBurst(QObject *parent);
    ScanTarget *targetFor(QWidget *widget) const;
    qint64 timeOf(const QKeyEvent *key) const;
    void begin(QWidget *where);
    void undo();
    void reset();

    QList<ScanTarget *> m_targets;
    QString m_text;
    qint64 m_last = 0;
    // Where the burst began and what that widget held before it.
    QPointer<QWidget> m_where;
    QVariant m_before;
    int m_cursor = 0;
    bool m_undoing = false;
    const QEvent *m_lastEvent = nullptr;
};

} // namespace mirelto::widgets
