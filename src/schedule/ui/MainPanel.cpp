/*
 * Lays out the main panel at fixed pixel positions and carries one child from dates to notice to
 * saved card. A preview reads the vaccine table and notice texts through the bindings and runs
 * DateOut. It then keeps the birth date, card date, schedule and the given dates it used, and sets
 * m_dateDone. Given dates live in the hidden m_CmbDate, item i belonging to vaccine i of
 * m_CmbName, and m_LstSee is rebuilt from that pair. Saving first checks that the date boxes and
 * given dates still match the last preview, then calls CardSave and proposes the next card number
 * from the card binding.
 */
#include "MainPanel.h"

#include "NoticePrinter.h"
#include "schedule/CardSave.h"
#include "schedule/GivenDates.h"
#include "schedule/Notice.h"
#include "schedule/VaccineTable.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/CharacterLimit.h"
#include "text/DateForms.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>

namespace mirelto::schedule {

namespace {

using widgets::MessageBox;

// Dark enough to read on the gradient where the link stands (at least 4.5:1
// at its top); the pointer or the focus on it darkens and underlines it.
const QColor LinkColour(0, 0, 112);
const QColor LinkHoverColour(0, 0, 64);

// The panel's three columns, in pixels. The middle column from x 216 to 328
// and y 160 to 368 holds the window's clock, date picker and picture ring.
constexpr int LeftX = 8;
constexpr int MiddleX = 232;
constexpr int RightX = 332;
constexpr int RightEnd = 505;
constexpr int BoxHeight = 21;

QLineEdit *makeBox(QWidget *parent, const QString &name, int maxLength) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    return box;
}

} // namespace

// The three bindings are held by reference, so they must outlive the panel.
MainPanel::MainPanel(store::TableBinding &numN, store::TableBinding &headEnd,
                     store::TableBinding &sjk, const QString &cardFilePath, QWidget *parent)
    : QWidget(parent), m_numN(numN), m_headEnd(headEnd), m_sjk(sjk), m_cardFilePath(cardFilePath) {
    setObjectName(QStringLiteral("Picture1(0)"));
    setFixedSize(521, 489);
    setMouseTracking(true);
    buildControls();
}

QLabel *MainPanel::addLabel(const QString &text, int x, int y, bool heading) {
    auto *label = new QLabel(text, this);
    label->setFont(widgets::songti(9, heading));
    label->move(x, y);
    label->adjustSize();
    return label;
}

void MainPanel::buildControls() {
    // Left column: the two dates, the notice below them.
    QLabel *bornCaption = addLabel(QStringLiteral("出生日期："), LeftX, 12);
    m_Txtborn = makeBox(this, QStringLiteral("Txtborn"), 10);
    m_Txtborn->setGeometry(72, 9, 100, BoxHeight);
    bornCaption->setBuddy(m_Txtborn);
    QLabel *cardDateCaption = addLabel(QStringLiteral("建卡日期："), LeftX, 38);
    m_Txtjk = makeBox(this, QStringLiteral("Txtjk"), 10);
    m_Txtjk->setGeometry(72, 35, 100, BoxHeight);
    cardDateCaption->setBuddy(m_Txtjk);

    m_TxtPrview = new QPlainTextEdit(this);
    m_TxtPrview->setObjectName(QStringLiteral("TxtPrview"));
    m_TxtPrview->setGeometry(LeftX, 64, 200, 387);
    m_TxtPrview->setAccessibleName(QStringLiteral("接种通知"));
    m_TxtPrview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_TxtPrview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_TxtPrview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The notice is edited as lines: Tab goes on to the next control.
    m_TxtPrview->setTabChangesFocus(true);

    // Middle column: the two commands, beside the top of the notice.
    m_CmdPrview = new QPushButton(QStringLiteral("预览"), this);
    m_CmdPrview->setObjectName(QStringLiteral("CmdPrview"));
    m_CmdPrview->setGeometry(MiddleX, 64, 81, 28);
    m_CmdPrint = new QPushButton(QStringLiteral("打印"), this);
    m_CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_CmdPrint->setGeometry(MiddleX, 100, 81, 28);
    // Print starts disabled; txtPrviewChange enables it once the notice box holds any text.
    m_CmdPrint->setEnabled(false);

    // Right column, top to bottom: the day choice, the given dates, the card.
    QLabel *dayCaption = addLabel(QStringLiteral("特定接种日期："), RightX, 12);
    m_Cobone = new QComboBox(this);
    m_Cobone->setObjectName(QStringLiteral("Cobone"));
    dayCaption->setBuddy(m_Cobone);
    m_Cobone->setGeometry(416, 9, RightEnd - 416, BoxHeight);
    // The list begins with an empty entry and leaves the word 无 out of the words offered, so the
    // empty entry takes its place.
    m_Cobone->addItem(QString());
    for (const QString &word : specificDayWords()) {
        if (word != QStringLiteral("无"))
            m_Cobone->addItem(word);
    }
    m_Cobone->setMaxVisibleItems(12);

    addLabel(QStringLiteral("填写已接种疫苗的接种日期："), RightX, 44, true);
    QLabel *nameCaption = addLabel(QStringLiteral("疫苗名称："), RightX, 64);
    QLabel *givenCaption = addLabel(QStringLiteral("接种日期："), 424, 64);
    m_CmbName = new QComboBox(this);
    m_CmbName->setObjectName(QStringLiteral("CmbName"));
    m_CmbName->setGeometry(RightX, 80, 88, BoxHeight);
    nameCaption->setBuddy(m_CmbName);
    m_TxtDid = makeBox(this, QStringLiteral("TxtDid"), 10);
    m_TxtDid->setGeometry(424, 80, RightEnd - 424, BoxHeight);
    givenCaption->setBuddy(m_TxtDid);
    // This combo is never shown: it holds one given date per vaccine, its item i belonging to item
    // i of CmbName.
    m_CmbDate = new QComboBox(this);
    m_CmbDate->setObjectName(QStringLiteral("CmbDate"));
    m_CmbDate->hide();

    addLabel(QStringLiteral("已接种疫苗接种日期表："), RightX, 108);
    m_LstSee = new QListWidget(this);
    m_LstSee->setObjectName(QStringLiteral("LstSee"));
    // Lists take no name from a label beside them.
    m_LstSee->setAccessibleName(QStringLiteral("已接种疫苗接种日期表"));
    m_LstSee->setGeometry(RightX, 124, RightEnd - RightX, 90);
    m_LstSee->setMouseTracking(true);
    m_LstSee->viewport()->setMouseTracking(true);
    // Filtering the viewport lets a mouse move over the list reach eventFilter, which puts the
    // link back to its resting look.
    m_LstSee->viewport()->installEventFilter(this);

    // The link sits in a blue outline of its own, which does not follow the
    // link's hover colour.
    m_ShapeClear = new QFrame(this);
    m_ShapeClear->setObjectName(QStringLiteral("ShapeClear"));
    m_ShapeClear->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_ShapeClear->setLineWidth(1);
    QPalette outline = m_ShapeClear->palette();
    outline.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_ShapeClear->setPalette(outline);
    m_ShapeClear->setGeometry(RightEnd - 34, 218, 34, 19);
    m_labClear = new QLabel(QStringLiteral("清除"), this);
    m_labClear->setObjectName(QStringLiteral("labClear"));
    m_labClear->setToolTip(QStringLiteral("清除"));
    m_labClear->setAlignment(Qt::AlignCenter);
    m_labClear->setGeometry(m_ShapeClear->geometry());
    m_labClear->setCursor(Qt::PointingHandCursor);
    m_labClear->setMouseTracking(true);
    // The filter makes the label act as a link: hover, focus, keys and clicks are handled in
    // eventFilter.
    m_labClear->installEventFilter(this);
    // Tab reaches the link; Enter or Space clears as a click does.
    m_labClear->setFocusPolicy(Qt::TabFocus);
    // The label shares the frame's geometry; raising it keeps it above the frame, so it receives
    // the mouse.
    m_labClear->raise();
    setClearLook(false);

    addLabel(QStringLiteral("数据库保存填写项目："), RightX, 248, true);
    const QStringList captions = {QStringLiteral("编号："), QStringLiteral("父名："),
                                  QStringLiteral("姓名："), QStringLiteral("住址：")};
    for (int i = 0; i < 4; ++i) {
        const int y = 268 + 26 * i;
        QLabel *caption = addLabel(captions.at(i), RightX, y + 3);
        // 编号 holds any number of its field with the proposal's blank.
        const int length = i == 0 ? CardNumberLength : 10;
        auto *box = makeBox(this, QStringLiteral("TxtSR(%1)").arg(i), length);
        if (i > 0) // names and addresses may hold characters outside the BMP
            widgets::CharacterLimit::apply(box, length);
        caption->setBuddy(box);
        box->setGeometry(380, y, RightEnd - 380, BoxHeight);
        m_TxtSR.at(static_cast<size_t>(i)) = box;
        // Each edit rechecks whether 输入数据库 may be enabled.
        connect(box, &QLineEdit::textChanged, this, &MainPanel::txtSRChange);
    }
    QLabel *sexCaption = addLabel(QStringLiteral("性别："), RightX, 268 + 26 * 4 + 3);
    m_CmbSex = new QComboBox(this);
    m_CmbSex->setObjectName(QStringLiteral("CmbSex"));
    sexCaption->setBuddy(m_CmbSex);
    m_CmbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_CmbSex->setCurrentIndex(-1);
    m_CmbSex->setGeometry(380, 268 + 26 * 4, 60, BoxHeight);
    m_CmdIn = new QPushButton(QStringLiteral("输入数据库"), this);
    m_CmdIn->setObjectName(QStringLiteral("CmdIn"));
    m_CmdIn->setGeometry(380, 406, RightEnd - 380, 30);
    // 输入数据库 starts disabled, and updateCmdInEnabled also requires a finished preview.
    m_CmdIn->setEnabled(false);
    // Enter presses the button that has the focus, as the desk expects after
    // choosing the sex moves the focus to 输入数据库.
    for (QPushButton *button : {m_CmdPrview, m_CmdPrint, m_CmdIn})
        button->setAutoDefault(true);

    // Enter in a date box goes on to the next box, as Tab does: the desk types
    // the birth date and presses Enter.
    for (QLineEdit *date : {m_Txtborn, m_Txtjk})
        connect(date, &QLineEdit::returnPressed, date, [date] {
            // The synthetic Tab is sent to the box itself, so the normal focus chain chooses the
            // next control.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(date, &tab);
        });
    connect(m_Txtborn, &QLineEdit::textChanged, this, &MainPanel::txtbornChange);
    connect(m_Txtjk, &QLineEdit::textChanged, this, &MainPanel::txtjkChange);
    connect(m_TxtPrview, &QPlainTextEdit::textChanged, this, &MainPanel::txtPrviewChange);
    connect(m_CmbName, &QComboBox::activated, this, &MainPanel::cmbNameClick);
    connect(m_TxtDid, &QLineEdit::textChanged, this, &MainPanel::txtDidChange);
    connect(m_CmbSex, &QComboBox::activated, this, &MainPanel::cmbSexClick);
    connect(m_CmdPrview, &QPushButton::clicked, this, &MainPanel::cmdPrviewClick);
    connect(m_CmdPrint, &QPushButton::clicked, this, &MainPanel::cmdPrintClick);
    connect(m_CmdIn, &QPushButton::clicked, this, &MainPanel::cmdInClick);
    // Sets Preview's enabled state for the boxes as they start.
    updatePreviewEnabled();
}

void MainPanel::addVaccine(const QString &name) {
    m_CmbName->addItem(name);
    // No vaccine is left chosen after the fill, and each vaccine gets an empty given date, so both
    // combos keep the same count.
    m_CmbName->setCurrentIndex(-1);
    m_CmbDate->addItem(QString());
}

void MainPanel::setImage(const QPixmap &image) {
    m_image = image;
    update();
}

void MainPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawPixmap(0, 0, m_image);
}

QString MainPanel::noticeText() const {
    QString text = m_TxtPrview->toPlainText();
    // The edit box joins lines with '\n'; each one becomes LineBreak to match the rules' text, and
    // setNoticeText does the reverse.
    text.replace(QLatin1Char('\n'), LineBreak);
    return text;
}

void MainPanel::setNoticeText(const QString &notice) {
    QString text = notice;
    text.replace(LineBreak, QStringLiteral("\n"));
    m_TxtPrview->setPlainText(text);
}

QStringList MainPanel::givenDates() const {
    QStringList dates;
    for (int i = 0; i < m_CmbDate->count(); ++i)
        dates << m_CmbDate->itemText(i);
    return dates;
}

std::optional<MainPanel::PreviewChild> MainPanel::previewChild() const {
    if (!m_dateDone)
        return std::nullopt;
    // The birth date and given dates come from the preview; the name and sex are read from the
    // boxes at the time of the call.
    return PreviewChild{m_bornDate, m_TxtSR[2]->text().trimmed(), m_CmbSex->currentText(),
                        m_previewGiven};
}

// --- Dates and notice --------------------------------------------------------

void MainPanel::updatePreviewEnabled() {
    // Preview is usable only while both boxes hold dates.
    m_CmdPrview->setEnabled(text::forms::isDate(m_Txtborn->text()) &&
                            text::forms::isDate(m_Txtjk->text()));
}

void MainPanel::txtbornChange() {
    updatePreviewEnabled();
}
void MainPanel::txtjkChange() {
    updatePreviewEnabled();
}

void MainPanel::txtPrviewChange() {
    m_CmdPrint->setEnabled(!m_TxtPrview->toPlainText().isEmpty());
}

void MainPanel::cmdPrviewClick() {
    // The notice is cleared first, so every early return below leaves it empty, and
    // txtPrviewChange then disables printing.
    m_TxtPrview->clear();
    const CheckedDates dates = checkDates(m_Txtborn->text(), m_Txtjk->text());
    if (dates.check == DateCheck::NotDates)
        return;
    if (dates.check == DateCheck::OutOfRange) {
        MessageBox::inform(window(), outOfRangeMessage(), MessageBox::Icon::Warning);
        // Only the birth date box is cleared, and it takes the focus for the new entry.
        m_Txtborn->clear();
        m_TxtPrview->clear();
        m_Txtborn->setFocus();
        return;
    }

    ScheduleInputs inputs;
    QString tableError;
    inputs.rows = readVaccineRows(m_numN, &tableError);
    if (!tableError.isEmpty()) {
        // A damaged vaccine table gives no preview rather than a wrong one.
        MessageBox::inform(window(), tableError, MessageBox::Icon::Critical);
        return;
    }
    // The vaccine lists are brought in line with the table before the given dates are read, so
    // each date sits at the index of its vaccine in current table order.
    followVaccineTable(inputs.rows);
    for (const QString &given : givenDates())
        inputs.given << text::forms::readDate(given);
    inputs.dayChoice = m_Cobone->currentText();
    inputs.bornDate = dates.born;
    inputs.cardDate = dates.card;
    const ScheduleResult result = DateOut(inputs);
    if (!result.ok) {
        // A loop of references: the previous schedule stays as it was.
        MessageBox::inform(window(), result.error, MessageBox::Icon::Warning);
        return;
    }
    // The panel's state changes only after DateOut succeeded, so a failed preview keeps the
    // previous schedule and dates.
    m_bornDate = dates.born;
    m_jkDate = dates.card;
    m_schedule = result.entries;
    m_previewGiven.clear();
    // Given date i is paired with vaccine name i, bounded by both counts; vaccines without a date
    // are skipped.
    for (int i = 0; i < inputs.given.size() && i < m_CmbName->count(); ++i) {
        if (inputs.given.at(i))
            m_previewGiven << ScheduleEntry{m_CmbName->itemText(i), *inputs.given.at(i)};
    }
    // m_dateDone is set before updateCmdInEnabled runs, so a card filled in earlier can now enable
    // the save.
    m_dateDone = true;
    setNoticeText(
        schedule::noticeText(readNoticeTexts(m_headEnd), m_bornDate, m_jkDate, m_schedule));
    // A card filled in before the first preview can be saved now.
    updateCmdInEnabled();
}

void MainPanel::cmdPrintClick() {
    QWidget *frm = window();
    // Disabling the window takes the focus away; it comes back to where it
    // was (打印), so that Tab goes on from there.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    frm->setEnabled(false);
    // The window is usable again whatever the printer did.
    const auto enableAgain = qScopeGuard([frm, focused] {
        frm->setEnabled(true);
        if (focused && frm->isAncestorOf(focused))
            focused->setFocus(Qt::OtherFocusReason);
    });
    NoticePrinter::printOnDefaultPrinter(noticeText());
}

// --- Given dates -------------------------------------------------------------

QStringList MainPanel::vaccineNames() const {
    QStringList names;
    for (int i = 0; i < m_CmbName->count(); ++i)
        names << m_CmbName->itemText(i);
    return names;
}

void MainPanel::followVaccineTable(const QList<VaccineRow> &rows) {
    QStringList names;
    for (const VaccineRow &row : rows)
        names << row.name;
    const QStringList oldNames = vaccineNames();
    // The same names in the same order need no refill; a reordering alone counts as a change.
    if (names == oldNames)
        return;
    // The setup program changed the table since the lists were filled: each
    // given date follows its vaccine, so none lands on another one.
    const RefittedGivenDates refitted = refitGivenDates(oldNames, givenDates(), names);
    const int chosen = m_CmbName->currentIndex();
    const QString chosenName = chosen >= 0 ? m_CmbName->itemText(chosen) : QString();
    m_CmbName->clear();
    m_CmbDate->clear();
    m_CmbName->addItems(names);
    m_CmbDate->addItems(refitted.dates);
    // indexOf gives -1 when the chosen vaccine is gone, which leaves nothing chosen, and the date
    // box is then cleared.
    m_CmbName->setCurrentIndex(chosenName.isEmpty() ? -1
                                                    : static_cast<int>(names.indexOf(chosenName)));
    if (m_CmbName->currentIndex() < 0)
        m_TxtDid->clear();
    rebuildLstSee();
    if (!refitted.dropped.isEmpty())
        MessageBox::inform(window(), droppedGivenDatesMessage(refitted.dropped),
                           MessageBox::Icon::Information);
}

void MainPanel::cmbNameClick() {
    // Clearing fires txtDidChange with empty text, which is neither a date nor a single space, so
    // the vaccine's stored date is kept.
    m_TxtDid->clear();
}

void MainPanel::txtDidChange() {
    const int index = m_CmbName->currentIndex();
    // Without a chosen vaccine, anything typed is thrown away.
    if (index < 0) {
        m_TxtDid->clear();
        return;
    }
    if (index >= m_CmbDate->count())
        return;
    const QString text = m_TxtDid->text();
    // A readable date is stored in short form. A single space clears the stored date, and any
    // other text, such as a half-typed date, leaves it unchanged.
    if (const auto date = text::forms::readDate(text)) {
        m_CmbDate->setItemText(index, text::forms::shortDate(*date));
        rebuildLstSee();
    } else if (text == QStringLiteral(" ")) {
        m_CmbDate->setItemText(index, QString());
        rebuildLstSee();
    }
}

void MainPanel::rebuildLstSee() {
    m_LstSee->clear();
    // Only vaccines with a given date are listed, each as name, full-width colon, date.
    for (int i = 0; i < m_CmbName->count() && i < m_CmbDate->count(); ++i) {
        if (!m_CmbDate->itemText(i).isEmpty())
            m_LstSee->addItem(m_CmbName->itemText(i) + QStringLiteral("：") +
                              m_CmbDate->itemText(i));
    }
}

void MainPanel::labClearClick() {
    // All given dates are cleared, but the vaccine names and the current choice stay.
    for (int i = 0; i < m_CmbDate->count(); ++i)
        m_CmbDate->setItemText(i, QString());
    m_LstSee->clear();
    m_TxtDid->clear();
}

void MainPanel::setClearLook(bool hovered) {
    QPalette palette = m_labClear->palette();
    palette.setColor(QPalette::WindowText, hovered ? LinkHoverColour : LinkColour);
    m_labClear->setPalette(palette);
    QFont font = m_labClear->font();
    font.setUnderline(hovered);
    m_labClear->setFont(font);
}

void MainPanel::resetClearLook() {
    setClearLook(false);
}

bool MainPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_labClear) {
        // The hover look is set on a move over the label or on focus; it is reset on focus loss,
        // by resetClearLook, or by a move over the list.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::FocusIn) {
            setClearLook(true);
        } else if (event->type() == QEvent::FocusOut) {
            setClearLook(false);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                labClearClick();
                // Returning true consumes the key, so it goes no further once the dates are
                // cleared.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only a left-button release inside the label counts, so pressing and dragging off the
            // label clears nothing.
            if (mouse->button() == Qt::LeftButton &&
                m_labClear->rect().contains(mouse->position().toPoint()))
                labClearClick();
        }
    } else if (watched == m_LstSee->viewport() && event->type() == QEvent::MouseMove) {
        setClearLook(false);
    }
    return QWidget::eventFilter(watched, event);
}

// --- The card ----------------------------------------------------------------

void MainPanel::updateCmdInEnabled() {
    // Saving needs a number, a father's name, an address, a chosen sex and a finished preview; the
    // child's name is not checked here.
    m_CmdIn->setEnabled(text::forms::isNumber(m_TxtSR[0]->text()) &&
                        !m_TxtSR[1]->text().isEmpty() && !m_TxtSR[3]->text().isEmpty() &&
                        m_CmbSex->currentIndex() >= 0 && m_dateDone);
}

void MainPanel::txtSRChange() {
    updateCmdInEnabled();
}

void MainPanel::cmbSexClick() {
    updateCmdInEnabled();
    // The focus moves to the enabled save button so that Enter, with autoDefault, presses it.
    if (m_CmdIn->isEnabled())
        m_CmdIn->setFocus();
}

bool MainPanel::dateBoxesShowThePreview() const {
    // A box that no longer reads as a date gives an empty optional, which never equals a stored
    // date, so the save is refused.
    return text::forms::readDate(m_Txtborn->text()) == std::optional<QDate>(m_bornDate) &&
           text::forms::readDate(m_Txtjk->text()) == std::optional<QDate>(m_jkDate);
}

void MainPanel::cmdInClick() {
    // The card takes the schedule of the last preview; dates typed since then
    // would not be on it.
    if (!dateBoxesShowThePreview()) {
        MessageBox::inform(window(),
                           QStringLiteral("出生日期或建卡日期和上次预览的不一样了。\r\n"
                                          "请先按“预览”，看过新的接种日程后再输入数据库。\r\n"
                                          "数据没有保存。"),
                           MessageBox::Icon::Warning);
        return;
    }
    // The given dates go on the card only as the last preview put them there.
    QList<ScheduleEntry> given;
    const QStringList dates = givenDates();
    // Each readable given date must appear in the previewed schedule with the same vaccine name
    // and date.
    for (int i = 0; i < dates.size() && i < m_CmbName->count(); ++i) {
        const std::optional<QDate> date = text::forms::readDate(dates.at(i));
        if (!date)
            continue;
        const ScheduleEntry dose{m_CmbName->itemText(i), *date};
        const bool previewed =
            std::any_of(m_schedule.cbegin(), m_schedule.cend(), [&](const ScheduleEntry &entry) {
                return entry.name == dose.name && entry.date == dose.date;
            });
        // A date typed or changed after the preview is not in m_schedule, so the whole save is
        // refused.
        if (!previewed) {
            MessageBox::inform(window(),
                               QStringLiteral("已接种疫苗的接种日期和上次预览的不一样了。\r\n"
                                              "请先按“预览”，看过新的接种日程后再输入数据库。\r\n"
                                              "数据没有保存。"),
                               MessageBox::Icon::Warning);
            return;
        }
        given << dose;
    }
    CardInput input;
    // The asker is used only when it is set and there are given doses; the lambda reads the
    // child's name when CardSave calls it with the card number.
    if (m_givenDoseAsker && !given.isEmpty()) {
        input.prepareAlongside = [this, given](int number) {
            return m_givenDoseAsker(number, m_TxtSR[2]->text(), given);
        };
    }
    input.numberText = m_TxtSR[0]->text();
    input.father = m_TxtSR[1]->text();
    input.child = m_TxtSR[2]->text();
    input.address = m_TxtSR[3]->text();
    input.sex = m_CmbSex->currentText();
    input.born = m_bornDate;
    input.schedule = m_schedule;
    // The first save stops if the card table lacks columns; after the operator agrees, a second
    // save skips them.
    CardSaveResult result = CardSave::save(m_cardFilePath, input);
    if (!result.missingColumns.isEmpty()) {
        if (!MessageBox::ask(window(), CardSave::missingColumnsQuestion(result.missingColumns)))
            return;
        result = CardSave::save(m_cardFilePath, input, MissingColumns::Skip);
    }
    // givenUp means the operator gave up in the asker; nothing is stored and no message is shown.
    if (result.givenUp)
        return;
    if (!result.ok) {
        // Nothing was written: the entries stay as typed for the operator to mend.
        MessageBox::inform(window(), result.error, MessageBox::Icon::Warning);
        return;
    }

    m_sjk.refresh();
    MessageBox::inform(window(), QStringLiteral("数据输入成功。"));
    m_sjk.moveLast();
    const QVariant last = m_sjk.value(store::schema::CardNumber);
    // The proposed number is the last card's number plus one, with a leading blank: 57 gives "
    // 58", and a missing or null number gives " 1".
    const qint64 next = last.isValid() && !last.isNull() ? last.toLongLong() + 1 : 1;
    // The binding is moved back to its first record after the last number is read.
    m_sjk.moveFirst();
    m_TxtSR[0]->setText(QStringLiteral(" %1").arg(next));
    for (int i = 1; i < 4; ++i)
        m_TxtSR.at(static_cast<size_t>(i))->clear();
    // The next child's card starts with the father's name.
    m_TxtSR[1]->setFocus();
}

} // namespace mirelto::schedule
