#include "SchoolCheckDialog.h"

#include "doses/CsvRead.h"
#include "doses/CsvText.h"
#include "text/DateForms.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"
#include "widgets/SaveFileDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace mirelto::doses {

using widgets::MessageBox;

namespace {

enum Column { School, Grade, Name, Sex, Birth, Parent, Number, Match, Result, Recheck, Columns };

QDateEdit *dateEdit(QDate date, const QString &name, const QString &spoken, QWidget *parent) {
    auto *edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setAccessibleName(spoken);
    edit->setDisplayFormat(QStringLiteral("yyyy-M-d")); // the program's short date form
    edit->setCalendarPopup(true);
    return edit;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter belongs to the box it is typed in (the numbers), never to a
    // button that would open a file chooser.
    b->setAutoDefault(false);
    return b;
}

QString candidateText(const CardPerson &card, const QString &differs) {
    QString text = QStringLiteral("编号%1 %2 %3 %4 父名%5")
                       .arg(card.number)
                       .arg(card.name, card.sex, text::forms::shortDate(card.birth), card.father);
    if (!differs.isEmpty())
        text += QStringLiteral("（%1不同）").arg(differs);
    return text;
}

} // namespace

SchoolCheckDialog::SchoolCheckDialog(store::Database &cards, programme::ProgrammeLinks links,
                                     QWidget *parent, QDate today)
    : QDialog(parent), m_cards(cards), m_links(std::move(links)), m_today(today) {
    setObjectName(QStringLiteral("FrmSchoolCheck"));
    setWindowTitle(QStringLiteral("入托入学查验"));
    buildControls();
    showPupils();
    if (!m_links.national) {
        m_LabCount->setText(QStringLiteral("尚未选择免疫规划，请在设置程序中选择。"));
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_CmdImport, m_CmdByBirth, m_CmdByNumbers, m_TxtNumbers, m_DatFrom, m_DatTo})
            w->setEnabled(false);
    }
}

void SchoolCheckDialog::buildControls() {
    m_DatCheck = dateEdit(m_today, QStringLiteral("DatCheck"), QStringLiteral("查验日期"), this);
    m_DatFrom = dateEdit(m_today.addYears(-7), QStringLiteral("DatFrom"),
                         QStringLiteral("出生日期从"), this);
    m_DatTo =
        dateEdit(m_today.addYears(-6), QStringLiteral("DatTo"), QStringLiteral("出生日期至"), this);
    m_TxtNumbers = new QLineEdit(this);
    m_TxtNumbers->setObjectName(QStringLiteral("TxtNumbers"));
    m_TxtNumbers->setAccessibleName(QStringLiteral("编号"));
    m_TxtNumbers->setPlaceholderText(QStringLiteral("输入或扫描编号，空格分开"));
    m_CmdImport = button(QStringLiteral("导入学校名单(&I)"), QStringLiteral("CmdImport"), this);
    m_CmdImport->setToolTip(QStringLiteral("读入学校的CSV名单，或上次查验导出的结果（复查）"));
    m_CmdByBirth = button(QStringLiteral("按出生日期(&B)"), QStringLiteral("CmdByBirth"), this);
    m_CmdByNumbers = button(QStringLiteral("按编号(&N)"), QStringLiteral("CmdByNumbers"), this);

    auto *checkLabel = new QLabel(QStringLiteral("查验日期(&D)："), this);
    checkLabel->setBuddy(m_DatCheck);
    auto *first = new QHBoxLayout;
    first->addWidget(checkLabel);
    first->addWidget(m_DatCheck);
    first->addSpacing(8);
    first->addWidget(m_CmdImport);
    first->addStretch();
    auto *second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("出生日期从"), this));
    second->addWidget(m_DatFrom);
    second->addWidget(new QLabel(QStringLiteral("至"), this));
    second->addWidget(m_DatTo);
    second->addWidget(m_CmdByBirth);
    second->addSpacing(8);
    second->addWidget(m_TxtNumbers, 1);
    second->addWidget(m_CmdByNumbers);

    m_LabCount = new QLabel(this);
    m_LabCount->setObjectName(QStringLiteral("LabCount"));
    m_GrdPupils = new QTableWidget(0, Columns, this);
    m_GrdPupils->setObjectName(QStringLiteral("GrdPupils"));
    m_GrdPupils->setAccessibleName(QStringLiteral("查验名单"));
    m_GrdPupils->setHorizontalHeaderLabels({QStringLiteral("学校"), QStringLiteral("班级"),
                                            QStringLiteral("姓名"), QStringLiteral("性别"),
                                            QStringLiteral("出生日期"), QStringLiteral("家长姓名"),
                                            QStringLiteral("编号"), QStringLiteral("卡片"),
                                            QStringLiteral("查验结果"), QStringLiteral("复查")});
    m_GrdPupils->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_GrdPupils->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdPupils->setTabKeyNavigation(false);
    m_GrdPupils->verticalHeader()->setDefaultSectionSize(22);
    m_GrdPupils->verticalHeader()->hide();
    const int widths[] = {90, 70, 70, 40, 90, 70, 60, 90, 260, 70};
    for (int i = 0; i < Columns; ++i)
        m_GrdPupils->setColumnWidth(i, widths[i]);
    m_GrdPupils->horizontalHeader()->setSectionResizeMode(Result, QHeaderView::Stretch);

    m_CmdChoose = button(QStringLiteral("选择卡片(&S)"), QStringLiteral("CmdChoose"), this);
    m_CmdPrint = button(QStringLiteral("打印评估页(&P)"), QStringLiteral("CmdPrint"), this);
    m_CmdSummary = button(QStringLiteral("打印汇总表(&T)"), QStringLiteral("CmdSummary"), this);
    m_CmdExport = button(QStringLiteral("导出(&E)"), QStringLiteral("CmdExport"), this);
    m_CmdExport->setToolTip(QStringLiteral("把每个儿童的查验结果和汇总表导出为CSV文件"));
    m_CmdClose = button(QStringLiteral("关闭(&C)"), QStringLiteral("CmdClose"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_CmdChoose);
    buttons->addStretch();
    buttons->addWidget(m_CmdPrint);
    buttons->addWidget(m_CmdSummary);
    buttons->addWidget(m_CmdExport);
    buttons->addWidget(m_CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(first);
    layout->addLayout(second);
    layout->addWidget(m_LabCount);
    layout->addWidget(m_GrdPupils, 1);
    layout->addLayout(buttons);
    resize(960, 520);

    connect(m_CmdImport, &QPushButton::clicked, this, &SchoolCheckDialog::cmdImportClick);
    connect(m_CmdByBirth, &QPushButton::clicked, this, &SchoolCheckDialog::cmdByBirthClick);
    connect(m_CmdByNumbers, &QPushButton::clicked, this, &SchoolCheckDialog::cmdByNumbersClick);
    connect(m_TxtNumbers, &QLineEdit::returnPressed, this, &SchoolCheckDialog::cmdByNumbersClick);
    connect(m_CmdChoose, &QPushButton::clicked, this, &SchoolCheckDialog::cmdChooseClick);
    connect(m_CmdPrint, &QPushButton::clicked, this, &SchoolCheckDialog::cmdPrintClick);
    connect(m_CmdSummary, &QPushButton::clicked, this, &SchoolCheckDialog::cmdSummaryClick);
    connect(m_CmdExport, &QPushButton::clicked, this, &SchoolCheckDialog::cmdExportClick);
    connect(m_CmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool SchoolCheckDialog::refusedWithoutProgramme() {
    if (m_links.national)
        return false;
    MessageBox::inform(this, QStringLiteral("尚未选择免疫规划，请在设置程序中选择。"));
    return true;
}

QString SchoolCheckDialog::chooseListFile() {
    QFileDialog dialog(this, QStringLiteral("导入学校名单"), QString(),
                       QStringLiteral("CSV文件 (*.csv);;所有文件 (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void SchoolCheckDialog::cmdImportClick() {
    const QString path = chooseListFile();
    if (!path.isEmpty())
        importList(path);
}

bool SchoolCheckDialog::importList(const QString &path) {
    if (refusedWithoutProgramme())
        return false;
    QList<QStringList> records;
    QString error;
    if (!csv::readFile(path, &records, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    const PupilList list = pupilsFromRecords(records);
    if (!list.ok) {
        MessageBox::inform(this, list.error, MessageBox::Icon::Warning);
        return false;
    }
    QList<PupilMatch> matches;
    if (!matchPupils(m_cards, list.pupils, &matches, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    m_source = QFileInfo(path).completeBaseName();
    m_matches = matches;
    m_pupils.clear();
    for (const PupilMatch &m : std::as_const(matches))
        m_pupils << CheckedPupil{m.pupil, m.number, {}};
    checkAll();
    if (!list.refused.isEmpty())
        MessageBox::inform(this,
                           QStringLiteral("以下几行没有读入：\n%1").arg(list.refused.join(u'\n')),
                           MessageBox::Icon::Warning);
    return true;
}

void SchoolCheckDialog::cmdByBirthClick() {
    if (refusedWithoutProgramme())
        return;
    QList<CheckedPupil> pupils;
    QString error;
    if (!pupilsBornBetween(m_cards, m_DatFrom->date(), m_DatTo->date(), &pupils, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return;
    }
    m_source =
        QStringLiteral("%1至%2出生")
            .arg(text::forms::longDate(m_DatFrom->date()), text::forms::longDate(m_DatTo->date()));
    m_matches.clear();
    m_pupils = pupils;
    checkAll();
}

void SchoolCheckDialog::cmdByNumbersClick() {
    if (refusedWithoutProgramme())
        return;
    const QList<int> numbers = numbersIn(m_TxtNumbers->text());
    if (numbers.isEmpty()) {
        MessageBox::inform(this, QStringLiteral("请输入或扫描要查验的编号。"));
        return;
    }
    QList<CheckedPupil> pupils;
    QString error;
    if (!pupilsOfNumbers(m_cards, numbers, &pupils, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return;
    }
    m_source = QStringLiteral("按编号");
    m_matches.clear();
    m_pupils = pupils;
    checkAll();
}

void SchoolCheckDialog::checkAll() {
    {
        widgets::BusyWork busy(this, QStringLiteral("正在查验，请稍候……"),
                               widgets::BusyWork::Stop::NotAllowed);
        for (qsizetype i = 0; i < m_pupils.size(); ++i) {
            CheckedPupil &p = m_pupils[i];
            p.check = checkPupil(m_cards, m_links, p.number, m_DatCheck->date());
            busy.pacer().tick();
        }
    }
    showPupils();
}

void SchoolCheckDialog::showPupils() {
    m_GrdPupils->setRowCount(int(m_pupils.size()));
    int complete = 0;
    int catchUp = 0;
    int noCard = 0;
    int near = 0;
    int caughtUp = 0;
    for (int r = 0; r < int(m_pupils.size()); ++r) {
        const CheckedPupil &p = m_pupils.at(r);
        QString match = p.number > 0 ? QStringLiteral("已对上") : QStringLiteral("未找到");
        if (r < m_matches.size() && p.number == 0 && m_matches.at(r).kind == MatchKind::Near) {
            match = QStringLiteral("相近，待选择");
            ++near;
        }
        const QString cells[Columns] = {p.pupil.school,
                                        p.pupil.grade,
                                        p.pupil.name,
                                        p.pupil.sex,
                                        text::forms::shortDate(p.pupil.birth),
                                        p.pupil.parent,
                                        p.number > 0 ? QString::number(p.number) : QString(),
                                        match,
                                        p.check.text(),
                                        recheckText(p)};
        for (int c = 0; c < Columns; ++c)
            m_GrdPupils->setItem(r, c, new QTableWidgetItem(cells[c]));
        // A long list of doses is cut at the column's edge: whole under the mouse.
        m_GrdPupils->item(r, Result)->setToolTip(cells[Result]);
        complete += p.check.state == CheckState::Complete ? 1 : 0;
        catchUp += p.check.state == CheckState::CatchUp ? 1 : 0;
        noCard += p.check.state == CheckState::NoCard ? 1 : 0;
        caughtUp += recheckText(p) == QStringLiteral("已补种") ? 1 : 0;
    }
    const bool any = !m_pupils.isEmpty();
    for (QPushButton *b : {m_CmdChoose, m_CmdPrint, m_CmdSummary, m_CmdExport})
        b->setEnabled(any);
    if (!any) {
        m_LabCount->setText(QStringLiteral("导入学校名单，或按出生日期、按编号选出要查验的儿童。"));
        return;
    }
    QString text = QStringLiteral("共 %1人：全程完成 %2人，需补种 %3人，无卡 %4人")
                       .arg(m_pupils.size())
                       .arg(complete)
                       .arg(catchUp)
                       .arg(noCard);
    if (near > 0)
        text += QStringLiteral("（其中 %1人有相近的卡片，请选中后按“选择卡片”）").arg(near);
    if (caughtUp > 0)
        text += QStringLiteral("；复查：已补种 %1人").arg(caughtUp);
    m_LabCount->setText(text + QStringLiteral("。"));
}

int SchoolCheckDialog::chooseCandidate(const PupilMatch &match) {
    QStringList items;
    for (qsizetype i = 0; i < match.candidates.size(); ++i)
        items << candidateText(match.candidates.at(i), match.differs.value(i));
    items << QStringLiteral("都不是（无卡）");
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        this, QStringLiteral("选择卡片"),
        QStringLiteral("%1 %2 %3 对应哪一张卡片？")
            .arg(match.pupil.name, match.pupil.sex, text::forms::shortDate(match.pupil.birth)),
        items, 0, false, &ok);
    if (!ok)
        return -2;
    const qsizetype at = items.indexOf(chosen);
    return at == items.size() - 1 ? -1 : int(at);
}

void SchoolCheckDialog::cmdChooseClick() {
    const int row = m_GrdPupils->currentRow();
    if (row < 0 || row >= m_matches.size() || m_matches.at(row).candidates.isEmpty()) {
        MessageBox::inform(
            this, QStringLiteral("请先选中一个有相近卡片的儿童（“卡片”一列写着“相近”）。"));
        return;
    }
    PupilMatch &match = m_matches[row];
    const int chosen = chooseCandidate(match);
    if (chosen == -2)
        return;
    match.kind = chosen >= 0 ? MatchKind::Matched : MatchKind::Unmatched;
    match.number = chosen >= 0 ? match.candidates.at(chosen).number : 0;
    if (chosen < 0)
        match.candidates.clear();
    CheckedPupil &p = m_pupils[row];
    p.number = match.number;
    p.check = checkPupil(m_cards, m_links, p.number, m_DatCheck->date());
    showPupils();
    m_GrdPupils->selectRow(row);
}

QString SchoolCheckDialog::evaluationPagesHtml() const {
    QList<int> rows;
    for (const QModelIndex &index : m_GrdPupils->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty()) {
        for (int r = 0; r < int(m_pupils.size()); ++r)
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    QString html;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // One child a page.
        html += i == 0 ? QStringLiteral("<div>")
                       : QStringLiteral("<div style=\"page-break-before: always\">");
        html += evaluationPageHtml(m_pupils.at(rows.at(i)), m_DatCheck->date());
        html += QStringLiteral("</div>");
    }
    return html;
}

QString SchoolCheckDialog::summaryHtml() const {
    const CheckSummary summary = summarize(m_pupils);
    QString html =
        QStringLiteral("<h2 align=\"center\">接种证查验情况汇总表</h2><p>%1　查验日期：%2</p>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>")
            .arg(m_source.toHtmlEscaped(), text::forms::longDate(m_DatCheck->date()));
    for (const QString &h : summary.header)
        html += QStringLiteral("<th>%1</th>").arg(h.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (const QStringList &row : summary.rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void SchoolCheckDialog::printHtml(const QString &html, QPrinter *printer) {
    QTextDocument document;
    // Laid out for the printer itself: on a screen's resolution the points
    // would come out a few times too small on paper.
    document.documentLayout()->setPaintDevice(printer);
    QFont font = document.defaultFont();
    font.setPointSize(12);
    document.setDefaultFont(font);
    document.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
    document.setHtml(html);
    document.print(printer);
}

void SchoolCheckDialog::runPrint(const QString &html, const QString &title) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(title);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&html](QPrinter *p) { printHtml(html, p); });
    preview.exec();
}

void SchoolCheckDialog::cmdPrintClick() {
    if (!m_pupils.isEmpty())
        runPrint(evaluationPagesHtml(), QStringLiteral("预防接种完成情况评估"));
}

void SchoolCheckDialog::cmdSummaryClick() {
    if (!m_pupils.isEmpty())
        runPrint(summaryHtml(), QStringLiteral("接种证查验情况汇总表"));
}

QString SchoolCheckDialog::chooseExportFile() {
    return widgets::saveFileName(this, QStringLiteral("导出查验结果"),
                                 QStringLiteral("%1查验结果.csv").arg(m_source),
                                 QStringLiteral("CSV文件 (*.csv)"));
}

void SchoolCheckDialog::cmdExportClick() {
    if (m_pupils.isEmpty())
        return;
    const QString path = chooseExportFile();
    if (!path.isEmpty())
        exportTo(path);
}

bool SchoolCheckDialog::exportTo(const QString &path) {
    QList<QStringList> rows;
    for (const CheckedPupil &p : std::as_const(m_pupils))
        rows << checkedRow(p);
    const CheckSummary summary = summarize(m_pupils);
    const QFileInfo info(path);
    const QString summaryPath =
        info.dir().filePath(info.completeBaseName() + QStringLiteral("汇总.csv"));
    QString error;
    if (!csv::writeFile(path, checkedHeader(), rows, &error) ||
        !csv::writeFile(summaryPath, summary.header, summary.rows, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    MessageBox::inform(
        this, QStringLiteral("已导出查验结果和汇总表：\n%1\n%2")
                  .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(summaryPath)));
    return true;
}

} // namespace mirelto::doses
