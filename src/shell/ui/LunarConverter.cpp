#include "LunarConverter.h"

#include "shell/LunarLookup.h"
#include "text/DateForms.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace mirelto::shell {

namespace {

const QColor Blue(0, 0, 255);
const QColor LinkBlue(96, 103, 255);
const QColor PopupGreen(192, 247, 175);
const QColor ButtonViolet(192, 192, 255);

void setColours(QWidget *widget, const QColor &text, const QColor &back = {}) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    if (back.isValid()) {
        palette.setColor(QPalette::Window, back);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

// The printed text: 宋体 9 pt, one line every 12 pixels, so the hints and the
// range fit between the links and today's line.
constexpr int LineStep = 12;

// A screen reader reads the printed lines as the pop-up's text.
QAccessibleInterface *converterAccessible(const QString &className, QObject *object) {
    auto *converter = qobject_cast<LunarConverter *>(object);
    if (!converter || className != QLatin1String(LunarConverter::staticMetaObject.className()))
        return nullptr;
    return new widgets::PaintedTextAccessible(converter, [converter] {
        return converter->printedText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    });
}

} // namespace

LunarConverter::LunarConverter(store::Database &start, QWidget *panel)
    : QFrame(panel), m_lookup(std::make_unique<LunarLookup>(start)) {
    setObjectName(QStringLiteral("PicCtoE"));
    setGeometry(68, 160, 227, 135);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setColours(this, Blue, PopupGreen);
    setFont(widgets::songti(9));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    hide();
    QAccessible::installFactory(converterAccessible);
    setAccessibleName(QStringLiteral("阴历阳历互换表"));

    m_Labhead = new QLabel(QStringLiteral("阴历阳历互换表"), this);
    m_Labhead->setObjectName(QStringLiteral("Labhead"));
    m_Labhead->setGeometry(-1, 0, 232, 18);
    m_Labhead->setAlignment(Qt::AlignCenter);
    m_Labhead->setFont(widgets::songti(12));
    setColours(m_Labhead, Blue, LinkBlue);

    m_LabCtoE = makeLink(QStringLiteral("阴历换阳历"), 16);
    m_LabCtoE->setObjectName(QStringLiteral("LabCtoE"));
    m_LabEtoC = makeLink(QStringLiteral("阳历换阴历"), 128);
    m_LabEtoC->setObjectName(QStringLiteral("LabEtoC"));
    for (int i = 0; i < 2; ++i) {
        QLabel *link = i == 0 ? m_LabCtoE : m_LabEtoC;
        auto *outline = new QFrame(this);
        outline->setObjectName(QStringLiteral("Shar(%1)").arg(i + 1));
        outline->setGeometry(link->geometry());
        outline->setFrameStyle(QFrame::Box | QFrame::Plain);
        outline->setLineWidth(1);
        setColours(outline, Blue);
        outline->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_Shar.at(static_cast<size_t>(i)) = outline;
    }

    m_LabCh = new QLabel(this);
    m_LabCh->setObjectName(QStringLiteral("LabCh"));
    m_LabCh->setGeometry(0, 116, 223, 17);
    m_LabCh->setAlignment(Qt::AlignCenter);
    m_LabCh->setFont(widgets::songti(9, true));
    setColours(m_LabCh, Blue);
    m_LabCh->hide();

    m_VScroll1 = new QScrollBar(Qt::Vertical, panel);
    m_VScroll1->setObjectName(QStringLiteral("VScroll1"));
    m_VScroll1->setGeometry(294, 162, 17, 29);
    // Its value means nothing; a click or Tab that gives it the focus opens the pop-up.
    m_VScroll1->setFocusPolicy(Qt::StrongFocus);
    m_VScroll1->setAccessibleName(QStringLiteral("打开阴历阳历互换表"));
    m_VScroll1->installEventFilter(this);
}

LunarConverter::~LunarConverter() = default;

QLabel *LunarConverter::makeLink(const QString &caption, int x) {
    auto *link = new QLabel(caption, this);
    link->setGeometry(x, 24, 81, 17);
    link->setAlignment(Qt::AlignCenter);
    link->setToolTip(caption);
    link->setFrameStyle(QFrame::Box | QFrame::Plain);
    link->setCursor(Qt::PointingHandCursor);
    link->setMouseTracking(true);
    // Tab reaches the links of the open pop-up; Enter or Space converts.
    link->setFocusPolicy(Qt::TabFocus);
    link->installEventFilter(this);
    setColours(link, LinkBlue, ButtonViolet);
    return link;
}

void LunarConverter::setLinkLook(QLabel *link, bool hover) {
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, hover ? Blue : LinkBlue);
    link->setPalette(palette);
    QFont font = link->font();
    font.setUnderline(hover);
    link->setFont(font);
}

bool LunarConverter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_VScroll1 && event->type() == QEvent::FocusIn) {
        if (!m_leaving)
            vScroll1GotFocus();
    } else if (watched == m_LabCtoE || watched == m_LabEtoC) {
        auto *link = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::FocusIn) {
            setLinkLook(link, true);
        } else if (event->type() == QEvent::FocusOut) {
            setLinkLook(link, false);
            hideUnlessFocusInside();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                if (link == m_LabCtoE)
                    labCtoEClick();
                else
                    labEtoCClick();
                return true;
            }
        }
        if (event->type() == QEvent::MouseMove) {
            // Handled here: passed on, it would reach the pop-up's free area.
            setLinkLook(link, true);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            link->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            if (link == m_LabCtoE)
                labCtoEClick();
            else
                labEtoCClick();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void LunarConverter::mouseMoveEvent(QMouseEvent *event) {
    setLinkLook(m_LabCtoE, false);
    setLinkLook(m_LabEtoC, false);
    QFrame::mouseMoveEvent(event);
}

void LunarConverter::focusOutEvent(QFocusEvent *event) {
    QFrame::focusOutEvent(event);
    hideUnlessFocusInside();
}

// Only the focus moving to another control of this window hides the pop-up;
// an input box or another program taking the focus does not.
void LunarConverter::hideUnlessFocusInside() {
    QWidget *now = QApplication::focusWidget();
    if (now && now != this && now->window() == window() && !isAncestorOf(now))
        hide();
}

// Tab goes through the two links and then on past the scroll bar; without
// this, the focus would land on the scroll bar, which opens the pop-up again.
bool LunarConverter::focusNextPrevChild(bool next) {
    QWidget *now = QApplication::focusWidget();
    if (next && (now == this || now == m_LabCtoE)) {
        (now == this ? m_LabCtoE : m_LabEtoC)->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!next && now == m_LabEtoC) {
        m_LabCtoE->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    leaveByKeyboard(next ? Leave::Forward : Leave::Back);
    return true;
}

void LunarConverter::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        leaveByKeyboard(Leave::ToScrollBar);
        return;
    }
    QFrame::keyPressEvent(event);
}

void LunarConverter::leaveByKeyboard(Leave where) {
    QWidget *target = m_VScroll1;
    if (where != Leave::ToScrollBar) {
        // The neighbour of the scroll bar that Tab would reach from it.
        QWidget *next = m_VScroll1;
        do {
            next = where == Leave::Forward ? next->nextInFocusChain() : next->previousInFocusChain();
        } while (next != m_VScroll1 &&
                 (next->window() != window() || next == this || isAncestorOf(next) ||
                  !next->isVisibleTo(window()) || !next->isEnabled() ||
                  !(next->focusPolicy() & Qt::TabFocus)));
        target = next;
    }
    hide();
    m_leaving = true;
    target->setFocus(where == Leave::Back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    m_leaving = false;
}

void LunarConverter::vScroll1GotFocus() {
    const auto first = m_lookup->first();
    const auto last = m_lookup->last();
    const QString today = m_lookup->lunarOf(QDate::currentDate());
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    m_LabCh->setText(lunartext::today(today));
    m_LabCh->setVisible(!today.isEmpty());
    print(first && last ? lunartext::hints(*first, *last) : lunartext::noDays());
}

void LunarConverter::labEtoCClick() {
    const QString typed =
        widgets::MessageBox::input(this, QStringLiteral("请输入阳历："), QStringLiteral("Mirelto"));
    if (!m_lookup->hasDays()) {
        print(lunartext::noDays());
        return;
    }
    // The typed date is read in every form the program reads dates in, so
    // "02-4-3" and "2002-4-3" find the same day.
    const auto solar = text::forms::readDate(typed);
    const QString lunar = solar ? m_lookup->lunarOf(*solar) : QString();
    if (lunar.isEmpty())
        print(lunartext::notFound());
    else
        OutDate(*solar, lunar);
}

void LunarConverter::labCtoEClick() {
    const QString typed =
        widgets::MessageBox::input(this, QStringLiteral("请输入农历："), QStringLiteral("Mirelto"));
    if (!m_lookup->hasDays()) {
        print(lunartext::noDays());
        return;
    }
    const auto solar = m_lookup->solarOf(typed);
    if (!solar)
        print(lunartext::notFound());
    else
        OutDate(*solar, typed.trimmed());
}

void LunarConverter::OutDate(QDate solar, const QString &lunar) {
    print(lunartext::outDate(solar, lunar));
}

void LunarConverter::print(const QString &text) {
    const QString before = m_printed;
    m_printed = text;
    update();
    widgets::PaintedTextAccessible::announceTextChange(this, before, text);
}

void LunarConverter::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QStringList lines = m_printed.split(QStringLiteral("\r\n"));
    const int ascent = painter.fontMetrics().ascent();
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(1, 1 + i * LineStep + ascent, lines.at(i));
}

} // namespace mirelto::shell
