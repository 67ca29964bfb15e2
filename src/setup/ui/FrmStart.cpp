/*
 * Builds the initial-setup window from widgets at fixed positions: entry fields above the vaccine
 * table grid, the header and footer notice boxes, and a column of buttons. Vaccine operations go
 * to VaccineEditor after the operator answers Yes. afterOperation then reloads the grid, the
 * reference list and the entry fields. The m_loading flag silences the change signals that these
 * reloads and the editor's row moves set off. Notice text is written into the m_headend binding as
 * it is typed and updated on leaving. Leaving, by the confirm button or by closing, rebuilds the
 * card file on a worker thread once any vaccine operation was confirmed, while the window waits in
 * a local event loop.
 */
#include "FrmStart.h"

#include "ProgrammeLinksDialog.h"
#include "VaccineTableModel.h"
#include "doses/ui/BatchEditorDialog.h"
#include "setup/NoticeTexts.h"
#include "store/Schema.h"
#include "widgets/ButtonLook.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/MessageBox.h"
#include "widgets/Placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QThread>
#include <QTimer>

namespace mirelto::setup {

namespace schema = store::schema;
using widgets::MessageBox;

namespace {

// This background marks the boxes the operator types or chooses in, and the notice boxes share it.
const QColor EntryColour(200, 248, 177);
const QColor ButtonColour(192, 192, 255);

void colour(QWidget *widget, QPalette::ColorRole role, const QColor &c) {
    QPalette p = widget->palette();
    p.setColor(role, c);
    widget->setPalette(p);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, QPoint at) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(at);
    l->adjustSize();
    return l;
}

QComboBox *list(QWidget *parent, const QString &name, const QRect &at, const QStringList &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(at);
    c->setEditable(false); // only the entries of the list
    c->setMaxVisibleItems(12);
    c->addItems(items);
    // No entry is chosen at first. loadEntries chooses the stored word once a row is current.
    c->setCurrentIndex(-1);
    colour(c, QPalette::Base, EntryColour);
    colour(c, QPalette::Button, EntryColour);
    return c;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, QPoint at) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(QRect(at, QSize(81, 33)));
    colour(b, QPalette::Button, ButtonColour);
    return b;
}

QPlainTextEdit *noticeBox(QWidget *parent, const QString &name, const QRect &at) {
    auto *t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    t->setGeometry(at);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    t->setTabChangesFocus(true);
    colour(t, QPalette::Base, EntryColour);
    return t;
}

} // namespace

// The flags give a titled window with only minimise and close buttons, kept at a fixed size.
// m_headend is bound to the notice table of the same start file as the editor.
FrmStart::FrmStart(store::Database &startFile, const QString &dataFolder,
                   const RebuildOptions &rebuildOptions, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_startFile(startFile), m_dataFolder(dataFolder), m_rebuildOptions(rebuildOptions),
      m_editor(startFile), m_headend(startFile, schema::NoticeTable) {
    setObjectName(QStringLiteral("FrmStart"));
    widgets::applyButtonLook(this);
    setWindowTitle(QStringLiteral("初始设定"));
    setFixedSize(522, 458);
    // The gradient is drawn once for the fixed size, and paintEvent only copies it.
    m_background = widgets::gradientPixmap(size());
    buildControls();

    // Moving the binding's current row refills the entry fields. While a reload or an operation
    // runs, m_loading defers that to the caller's own loadEntries.
    connect(&m_editor.binding(), &store::TableBinding::currentChanged, this, [this] {
        if (!m_loading)
            loadEntries();
    });
}

// The header and footer binding writes what is still pending as it closes.
FrmStart::~FrmStart() = default;

void FrmStart::buildControls() {
    const QStringList captions = {QStringLiteral("疫苗名称："), QStringLiteral("参照时间："),
                                  QStringLiteral("间隔时间："), QStringLiteral("特定时间：")};
    // Each caption sits above the entry widget at the same x.
    const int xs[] = {8, 112, 216, 320};
    QLabel *captionLabels[4] = {};
    for (int i = 0; i < 4; ++i)
        captionLabels[i] =
            label(this, QStringLiteral("Label1(%1)").arg(i), captions.at(i), QPoint(xs[i], 8));

    TetName = new QLineEdit(this);
    TetName->setObjectName(QStringLiteral("TetName"));
    captionLabels[0]->setBuddy(TetName);
    TetName->setGeometry(8, 24, 97, 20);
    TetName->setMaxLength(15);
    colour(TetName, QPalette::Base, EntryColour);
    connect(TetName, &QLineEdit::textChanged, this, &FrmStart::TetName_Change);

    // The reference list starts with the birth reference alone. firstShown fills in the vaccine
    // names.
    CmbGether =
        list(this, QStringLiteral("CmbGether"), {112, 24, 97, 20}, {schema::BirthReference});
    CmbDate = list(this, QStringLiteral("CmbDate"), {216, 24, 97, 20}, schedule::intervalWords());
    CmbSum = list(this, QStringLiteral("CmbSum"), {320, 24, 100, 20}, schedule::specificDayWords());
    captionLabels[1]->setBuddy(CmbGether);
    captionLabels[2]->setBuddy(CmbDate);
    captionLabels[3]->setBuddy(CmbSum);

    LabName = new QLabel(this);
    LabName->setObjectName(QStringLiteral("LabName"));
    LabName->setGeometry(0, 48, 420, 25);
    LabName->setFrameShape(QFrame::Box);
    LabName->setAlignment(Qt::AlignCenter);
    LabName->setFont(widgets::songti(15.75, true));
    colour(LabName, QPalette::WindowText, QColor(0, 0, 255));

    m_model = new VaccineTableModel(m_editor, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("疫苗名称表"));
    DBGrid1->setGeometry(0, 71, 420, 286);
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setTabKeyNavigation(false); // Tab goes on; the arrows choose the row
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Only the first three columns get widths, and the last column stretches to fill the 420
    // pixels.
    DBGrid1->setColumnWidth(0, 112);
    DBGrid1->setColumnWidth(1, 104);
    DBGrid1->setColumnWidth(2, 84);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A click or arrow key on a grid row moves the binding, whose currentChanged then
                // refills the entries. While loading, the selectRow done by loadEntries must not
                // move the binding again.
                if (!m_loading && current.isValid())
                    m_editor.binding().setPosition(current.row());
            });

    QLabel *headCaption =
        label(this, QStringLiteral("Label2"), QStringLiteral("添加在打印文本前："), {10, 359});
    QLabel *endCaption =
        label(this, QStringLiteral("Label3"), QStringLiteral("添加在打印文本后："), {224, 359});
    THead = noticeBox(this, QStringLiteral("THead"), {0, 373, 202, 85});
    headCaption->setBuddy(THead);
    TEnd = noticeBox(this, QStringLiteral("TEnd"), {216, 373, 204, 85});
    endCaption->setBuddy(TEnd);
    {
        // The guard keeps setPlainText from firing noticeTextChanged, which would write the loaded
        // texts straight back into the binding.
        QScopedValueRollback guard(m_loading, true);
        THead->setPlainText(NoticeTexts::toShown(m_headend.text(schema::NoticeHeader)));
        TEnd->setPlainText(NoticeTexts::toShown(m_headend.text(schema::NoticeFooter)));
    }
    connect(THead, &QPlainTextEdit::textChanged, this,
            [this] { noticeTextChanged(THead, schema::NoticeHeader); });
    connect(TEnd, &QPlainTextEdit::textChanged, this,
            [this] { noticeTextChanged(TEnd, schema::NoticeFooter); });

    CodAdd = button(this, QStringLiteral("CodAdd"), QStringLiteral("添加"), {432, 32});
    // Add stays disabled until a name is typed, and TetName_Change turns it on.
    CodAdd->setEnabled(false);
    CodRen = button(this, QStringLiteral("CodRen"), QStringLiteral("变更"), {432, 88});
    CodDel = button(this, QStringLiteral("CodDel"), QStringLiteral("删除"), {432, 144});
    CodBatch = button(this, QStringLiteral("CodBatch"), QStringLiteral("疫苗批次"), {432, 200});
    CodProgramme =
        button(this, QStringLiteral("CodProgramme"), QStringLiteral("免疫规划"), {432, 256});
    // Out of the Tab walk, which stays as the clinic knows it; Alt+P reaches it.
    CodProgramme->setFocusPolicy(Qt::ClickFocus);
    CodProgramme->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    CodProgramme->setToolTip(QStringLiteral("本表各行对应的免疫规划疫苗和剂次（Alt+P）"));
    CodExit = button(this, QStringLiteral("CodExit"), QStringLiteral("确定"), {432, 408});
    connect(CodAdd, &QPushButton::clicked, this, &FrmStart::CodAdd_Click);
    connect(CodRen, &QPushButton::clicked, this, &FrmStart::CodRen_Click);
    connect(CodDel, &QPushButton::clicked, this, &FrmStart::CodDel_Click);
    connect(CodExit, &QPushButton::clicked, this, &FrmStart::CodExit_Click);
    connect(CodBatch, &QPushButton::clicked, this, &FrmStart::CodBatch_Click);
    connect(CodProgramme, &QPushButton::clicked, this, &FrmStart::CodProgramme_Click);
}

void FrmStart::CodBatch_Click() {
    // Both dialogs run modally on the same start file, and the window waits for them to close.
    doses::BatchEditorDialog batches(m_startFile, this);
    batches.exec();
}

void FrmStart::CodProgramme_Click() {
    ProgrammeLinksDialog programme(m_startFile, this);
    programme.exec();
}

void FrmStart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void FrmStart::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Centring and loading happen on the first show only. A show after minimising leaves the
    // fields as the operator left them.
    if (!m_shown) {
        m_shown = true;
        widgets::centreOnScreen(this);
        firstShown();
    }
}

void FrmStart::firstShown() {
    {
        // Filling the list refreshes the binding, which can move its current row. The guard holds
        // the entry load back until the buttons are set and loadEntries runs once.
        QScopedValueRollback guard(m_loading, true);
        m_editor.fillReferenceList();
        setReferenceItems(QString());
        m_model->reload();
    }
    setEditButtons();
    loadEntries();
}

void FrmStart::setReferenceItems(const QString &selected) {
    // Signals are blocked so refilling the list is not taken as a choice. An empty selection, or a
    // name no longer in the list (findText gives -1), leaves nothing chosen.
    const QSignalBlocker blocker(CmbGether);
    CmbGether->clear();
    CmbGether->addItems(m_editor.referenceList());
    CmbGether->setCurrentIndex(
        selected.isEmpty()
            ? -1
            : CmbGether->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void FrmStart::setEditButtons() {
    CodRen->setEnabled(m_editor.hasRows());
    CodDel->setEnabled(m_editor.hasRows());
}

void FrmStart::loadEntries() {
    const auto row = m_editor.currentRow();
    // With no current row, only the name is cleared. The three lists keep whatever they showed.
    if (!row) {
        TetName->clear();
        LabName->clear();
        return;
    }
    TetName->setText(row->name);
    LabName->setText(row->name);
    // A stored word that is not an entry leaves its list as it was.
    const std::pair<QComboBox *, QString> lists[] = {
        {CmbGether, row->reference}, {CmbDate, row->interval}, {CmbSum, row->day}};
    for (const auto &[box, value] : lists) {
        const int index = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->setCurrentIndex(index);
    }
    // Selecting the grid row fires currentRowChanged, and the guard stops it from setting the
    // binding's position a second time.
    QScopedValueRollback guard(m_loading, true);
    const int position = m_editor.binding().position();
    if (position >= 0 && position < m_model->rowCount())
        DBGrid1->selectRow(position);
}

schedule::VaccineRow FrmStart::entry() const {
    return {TetName->text(), CmbGether->currentText(), CmbDate->currentText(),
            CmbSum->currentText()};
}

void FrmStart::TetName_Change() {
    CodAdd->setEnabled(!TetName->text().isEmpty());
}

// After a stored or failed operation the fields show the table's current row. A failure message
// comes last, so it appears over the refreshed window.
void FrmStart::afterOperation(const EditOutcome &outcome, const QString &referenceSelection) {
    if (outcome.refused) {
        // Refused before anything was stored: the entries stay for mending.
        MessageBox::inform(this, outcome.message, MessageBox::Icon::Warning);
        return;
    }
    {
        QScopedValueRollback guard(m_loading, true);
        m_model->reload();
        setReferenceItems(referenceSelection);
    }
    setEditButtons();
    loadEntries();
    if (!outcome.message.isEmpty())
        MessageBox::inform(this, outcome.message, MessageBox::Icon::Warning);
}

void FrmStart::CodAdd_Click() {
    if (!MessageBox::ask(this, QStringLiteral("确实要添加此项吗？")))
        return;
    // The reference chosen for an added row stays chosen after the list is refilled. Change and
    // delete pass the birth reference instead, because repair may have removed the chosen name
    // from the list.
    const QString selection = CmbGether->currentText();
    EditOutcome outcome;
    {
        // The editor moves the binding's current row through addNew, refresh and the repair walk.
        // Without the guard, each move would reload the entries in the middle of the operation.
        QScopedValueRollback guard(m_loading, true);
        outcome = m_editor.add(entry());
    }
    afterOperation(outcome, selection);
}

void FrmStart::CodRen_Click() {
    if (!MessageBox::ask(this, QStringLiteral("确实要更改此项吗？")))
        return;
    EditOutcome outcome;
    {
        QScopedValueRollback guard(m_loading, true);
        outcome = m_editor.change(entry());
    }
    afterOperation(outcome, schema::BirthReference);
}

void FrmStart::CodDel_Click() {
    if (!MessageBox::ask(this, QStringLiteral("确实要删除此项吗？")))
        return;
    EditOutcome outcome;
    {
        QScopedValueRollback guard(m_loading, true);
        outcome = m_editor.remove();
    }
    afterOperation(outcome, schema::BirthReference);
}

void FrmStart::noticeTextChanged(QPlainTextEdit *box, const QString &field) {
    if (m_loading)
        return;
    const QString text = box->toPlainText();
    // For example, 253 letters and a break are 254 shown characters but 255 stored, so one more
    // letter typed after them is cut.
    const QString fitted = NoticeTexts::fitted(text);
    if (fitted != text) {
        // Typing or pasting past the limit: keep what fits, as a box with a
        // maximum length does.
        QScopedValueRollback guard(m_loading, true);
        box->setPlainText(fitted);
        box->moveCursor(QTextCursor::End);
    }
    // An empty notice table gets its single record on the first keystroke. isAdding stops a second
    // addNew while that record is still pending.
    if (m_headend.recordCount() == 0 && !m_headend.isAdding())
        m_headend.addNew();
    // The binding always holds the stored form, with "\r\n" breaks, of what the box shows after
    // fitting.
    m_headend.setValue(field, NoticeTexts::toStored(fitted));
}

// update writes whatever notice text is pending. When it fails, the operator sees the binding's
// error text.
bool FrmStart::storeNoticeTexts() {
    if (m_headend.update())
        return true;
    MessageBox::inform(
        this, QStringLiteral("无法保存打印文本的前后附加内容：%1").arg(m_headend.errorText()),
        MessageBox::Icon::Warning);
    return false;
}

QString FrmStart::rebuildQuestion() {
    return QStringList{QStringLiteral("数据库数据已经改变，"),
                       QStringLiteral("点击“是”将会删除以前的数据库，"),
                       QStringLiteral("建立最新的空数据库，旧数据将存储为“*.old”文件。"), QString(),
                       QStringLiteral("点击“否”将返回“初始设定”。")}
        .join(QStringLiteral("\r\n"));
}

QString FrmStart::rebuildDoneMessage() {
    return QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。");
}

QString FrmStart::keepCardsQuestion() {
    return QStringList{QStringLiteral("是否把原有数据库中的儿童卡片转入新数据库？"), QString(),
                       QStringLiteral("点击“是”：卡片和仍在疫苗名称表中的疫苗日期都转入新数据库，"
                                      "改名的疫苗带着原来的日期，"),
                       QStringLiteral("新疫苗的日期为空，已删除疫苗的日期只保存在“*.old”文件中。"),
                       QStringLiteral("点击“否”：新数据库是空的，旧数据只保存在“*.old”文件中。")}
        .join(QStringLiteral("\r\n"));
}

QString FrmStart::cardsKeptMessage(const RebuildResult &result) {
    QString text = QStringLiteral("新数据库已经建立，原有的%1张卡片已转入新数据库。\r\n"
                                  "旧数据库已存储为“%2”。")
                       .arg(result.cardsCarried)
                       .arg(QFileInfo(result.backupPath).fileName());
    if (!result.droppedVaccines.isEmpty())
        text += QStringLiteral("\r\n疫苗%1已不在疫苗名称表中，它们的日期只保存在备份文件中。")
                    .arg(QStringLiteral("“%1”").arg(
                        result.droppedVaccines.join(QStringLiteral("”、“"))));
    return text;
}

QString FrmStart::afterFailureQuestion(const RebuildResult &result) {
    const QString yes = result.namesRefused
                            ? QStringLiteral("点击“是”返回“初始设定”修改疫苗名称表；")
                            : QStringLiteral("点击“是”再试一次；");
    return result.message + QStringLiteral("\r\n\r\n") + yes +
           QStringLiteral("\r\n点击“否”退出初始设置，原有数据库保持不变。");
}

QString FrmStart::leftUnchangedMessage() {
    return QStringLiteral("数据库没有重建，原有数据库保持不变。\r\n"
                          "疫苗名称表的修改已经保存，但在重建数据库之前，"
                          "儿童卡片不能保存新疫苗的日期。");
}

bool FrmStart::leave() {
    storeNoticeTexts();
    // The notice texts are stored first, whatever follows. With no confirmed vaccine operation
    // there is nothing to rebuild and the window may close.
    if (m_editor.editCount() == 0)
        return true;
    // No is the default answer, and it keeps the window open with nothing rebuilt.
    if (!MessageBox::askDefaultNo(this, rebuildQuestion(), MessageBox::Icon::Warning))
        return false;
    return rebuildCardFile();
}

// done is the step just finished, and the label names the step that follows it. For example, after
// BackupNamed with KeepCards::Yes, the label says the cards are being carried over.
QString FrmStart::rebuildStepText(std::optional<RebuildStep> done, CardRebuild::KeepCards keep) {
    if (!done)
        return QStringLiteral("正在检查原有数据库…");
    switch (*done) {
    case RebuildStep::Locked:
        return QStringLiteral("正在建立新数据库…");
    case RebuildStep::NewFileMade:
        return QStringLiteral("正在备份原有数据库…");
    case RebuildStep::BackupWritten:
        return QStringLiteral("正在核对备份文件…");
    case RebuildStep::BackupCompared:
        return QStringLiteral("正在保存备份文件…");
    case RebuildStep::BackupNamed:
        return keep == CardRebuild::KeepCards::Yes ? QStringLiteral("正在转入儿童卡片…")
                                                   : QStringLiteral("正在启用新数据库…");
    case RebuildStep::CardsCarried:
        return QStringLiteral("正在启用新数据库…");
    case RebuildStep::Replaced:
        return QStringLiteral("正在更新字段的显示设置…");
    }
    return {};
}

RebuildResult FrmStart::runRebuild(CardRebuild::KeepCards keep) {
    QString unread;
    const std::optional<QStringList> stored = m_editor.storedNames(&unread);
    // If the stored names cannot be read, no rebuild starts. The result is a default one whose
    // message is the read error.
    if (!stored) {
        RebuildResult failed;
        failed.message = unread;
        return failed;
    }
    const QStringList names = *stored;
    // The names and renames are copied so the worker thread never touches the editor.
    const VaccineRenames renamedFrom = m_editor.renamedFrom();
    // The rebuild of a big file takes minutes: it runs beside the window,
    // which shows at once that it is busy and after a second what it is at.
    QScopedValueRollback rebuilding(m_rebuilding, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A range of 0 to 0 gives a busy indicator with no percentage.
    QProgressDialog progress(rebuildStepText(std::nullopt, keep), QString(), 0, 0, this);
    progress.setObjectName(QStringLiteral("RebuildProgress"));
    progress.setWindowTitle(MessageBox::programTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr); // half a rebuild cannot be stopped safely
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The timer shows the dialog only after one second, so a quick rebuild never flashes it.
    QTimer showLater;
    showLater.setSingleShot(true);
    connect(&showLater, &QTimer::timeout, &progress, &QProgressDialog::show);
    showLater.start(1000);

    RebuildOptions options = m_rebuildOptions;
    // The wrapper updates the label and then calls any hook the caller passed in the options.
    options.reached = [hook = m_rebuildOptions.reached, &progress, keep](RebuildStep step) {
        // Queued to the window's thread; dropped should the dialog be gone.
        // Named before the hook runs, so the label names the step under way.
        QMetaObject::invokeMethod(
            &progress, [&progress, step, keep] { progress.setLabelText(rebuildStepText(step, keep)); },
            Qt::QueuedConnection);
        if (hook)
            hook(step);
    };
    RebuildResult result;
    const QString folder = m_dataFolder;
    // The worker writes into result and reads options by reference. Both outlive it, because wait
    // below returns only after the thread has ended.
    std::unique_ptr<QThread> worker(QThread::create([&result, &options, folder, names, keep,
                                                     renamedFrom] {
        CardRebuild rebuild(folder, options);
        result = rebuild.run(names, keep, renamedFrom);
    }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The window keeps painting; clicks and keys wait, as nothing may
    // change while the card file is being replaced.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Even after finished stops the loop, wait makes sure the thread has fully ended before result
    // is read and the thread object is destroyed.
    worker->wait();
    showLater.stop();
    progress.hide();
    QApplication::restoreOverrideCursor();
    return result;
}

bool FrmStart::rebuildCardFile() {
    const auto keep = MessageBox::ask(this, keepCardsQuestion()) ? CardRebuild::KeepCards::Yes
                                                                 : CardRebuild::KeepCards::No;
    // The table binding's pending edit is written before the rebuild reads the names from the
    // file.
    m_editor.binding().update();
    // A failure offers a retry with the same choice of keeping cards. When the names themselves
    // were refused, Yes returns to the window for editing instead.
    for (;;) {
        const RebuildResult result = runRebuild(keep);
        if (result.done()) {
            MessageBox::inform(this, keep == CardRebuild::KeepCards::Yes ? cardsKeptMessage(result)
                                                                         : rebuildDoneMessage());
            if (!result.note.isEmpty())
                MessageBox::inform(this, result.note, MessageBox::Icon::Warning);
            return true;
        }
        // A lasting cause (a full disk, a damaged file) must not keep the
        // operator in the window: leaving with the card file as it was is
        // always offered.
        if (!MessageBox::ask(this, afterFailureQuestion(result), MessageBox::Icon::Critical)) {
            // Leaving anyway returns true, so the window closes with the card file unchanged.
            MessageBox::inform(this, leftUnchangedMessage(), MessageBox::Icon::Warning);
            return true;
        }
        if (result.namesRefused)
            return false;
    }
}

void FrmStart::CodExit_Click() {
    if (!leave())
        return;
    // m_ended is set before close so that closeEvent accepts at once without calling leave a
    // second time.
    m_ended = true;
    emit ended();
    close();
}

void FrmStart::closeEvent(QCloseEvent *event) {
    // During a rebuild the local event loop is running, so a close request can arrive here and is
    // refused.
    if (m_rebuilding) {
        event->ignore(); // the rebuild finishes first and then ends the setup
        return;
    }
    if (m_ended) {
        event->accept();
        return;
    }
    // A close by the title bar goes through the same leave steps as the confirm button.
    if (!leave()) {
        event->ignore(); // No, or a refused rebuild: the window stays as it was
        return;
    }
    m_ended = true;
    emit ended();
    event->accept();
}

} // namespace mirelto::setup
