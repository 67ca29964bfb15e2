#pragma once

#include "doses/BatchBook.h"
#include "widgets/ScanBurst.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

// 疫苗批次: the batches the clinic holds, beside the vaccine table. Scanning
// one code of a batch into the scan box fills what the code holds (its
// product code or GTIN, and from a GS1 code the 批号 and expiry); the rest is
// typed. Every batch is checked before it is stored.
class BatchEditorDialog : public QDialog {
    Q_OBJECT
public:
    BatchEditorDialog(store::Database &startFile, QWidget *parent,
                      QDate today = QDate::currentDate());

    QTableWidget *GrdBatch() const { return m_GrdBatch; }
    QLineEdit *TxtScan() const { return m_TxtScan; }
    QComboBox *CobVaccine() const { return m_CobVaccine; }
    QLineEdit *TxtMaker() const { return m_TxtMaker; }
    QLineEdit *TxtBatch() const { return m_TxtBatch; }
    QDateEdit *DatExpiry() const { return m_DatExpiry; }
    QSpinBox *SpnDoses() const { return m_SpnDoses; }
    QLineEdit *TxtProduct() const { return m_TxtProduct; }
    QLineEdit *TxtGtin() const { return m_TxtGtin; }
    QLineEdit *TxtOuter() const { return m_TxtOuter; }
    QPushButton *CodAdd() const { return m_CodAdd; }
    QPushButton *CodRen() const { return m_CodRen; }
    QPushButton *CodDel() const { return m_CodDel; }

    void txtScanReturn();
    void codAddClick();
    void codRenClick();
    void codDelClick();

private:
    void buildControls();
    void reload();
    void showBatch(int row);
    doses::VaccineBatch entry() const;
    bool checked(const doses::VaccineBatch &batch);

    store::Database &m_start;
    QDate m_today;
    QStringList m_vaccineNames;
    QList<doses::StoredBatch> m_batches;

    QTableWidget *m_GrdBatch = nullptr;
    QLineEdit *m_TxtScan = nullptr;
    QComboBox *m_CobVaccine = nullptr;
    QLineEdit *m_TxtMaker = nullptr;
    QLineEdit *m_TxtBatch = nullptr;
    QDateEdit *m_DatExpiry = nullptr;
    QSpinBox *m_SpnDoses = nullptr;
    QLineEdit *m_TxtProduct = nullptr;
    QLineEdit *m_TxtGtin = nullptr;
    QLineEdit *m_TxtOuter = nullptr;
    QPushButton *m_CodAdd = nullptr;
    QPushButton *m_CodRen = nullptr;
    QPushButton *m_CodDel = nullptr;
    // A scan typed wherever the focus is fills the batch from its code.
    widgets::ScanTarget m_scans{this, [](QWidget *) { return true; },
                                [this](const QString &code) {
                                    m_TxtScan->setText(code);
                                    m_TxtScan->setFocus();
                                    txtScanReturn();
                                }};
};

} // namespace mirelto::doses
