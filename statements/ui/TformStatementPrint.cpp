/*
 * Builds the print/send dialog for statements, seeding the electronic format and the two check
 * boxes from the user's saved send options and showing the practice's electronic folder read-only.
 * The electronic group is enabled only while Electronic is checked. OK reads the controls back
 * through options(). When Electronic is chosen and no electronic path can be formed, OK shows the
 * reason and the dialog stays open. Otherwise OK saves the options to the user's settings and
 * accepts.
 */
#include "TformStatementPrint.h"

#include "MessageBoxes.h"
#include "Session.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TformStatementPrint::TformStatementPrint(Session& session, const QString& chart, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformStatementPrint"));
    // An empty chart gives the general title; any other chart is named in the title.
    setWindowTitle(chart.isEmpty() ? QStringLiteral("Print/Send Statements") : QStringLiteral("Print Statement for ") + chart);
    const StatementPrint::SendOptions o = StatementPrint::SendOptions::load(session.settings());
    auto* outer = new QVBoxLayout(this);

    auto* method = new QGroupBox(QStringLiteral(" Select statement method: "), this);
    auto* methodRow = new QHBoxLayout(method);
    rbPaper = new QRadioButton(QStringLiteral("Paper"), method);
    rbPaper->setObjectName(QStringLiteral("rbPaper"));
    rbElectronic = new QRadioButton(QStringLiteral("Electronic"), method);
    rbElectronic->setObjectName(QStringLiteral("rbElectronic"));
    // Paper is checked on every opening, because the method is not part of the loaded options.
    rbPaper->setChecked(true);
    methodRow->addWidget(rbPaper);
    methodRow->addWidget(rbElectronic);
    methodRow->addStretch();
    outer->addWidget(method);

    gbElectronic = new QGroupBox(QStringLiteral(" Electronic Statement Type "), this);
    gbElectronic->setObjectName(QStringLiteral("gbElectronic"));
    auto* formats = new QVBoxLayout(gbElectronic);
    rgFormat = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("Patient Statement"), QStringLiteral("Patient Statement (30 60 90)"),
                               QStringLiteral("Remainder Statement (All Payments)")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], gbElectronic);
        rgFormat->addButton(b, i);
        formats->addWidget(b);
    }
    rgFormat->button(int(o.format))->setChecked(true);
    // The folder is the practice's, set in Program Options: shown here, not chosen per user.
    auto* folderRow = new QFormLayout;
    edFolder = new QLineEdit(StatementPrint::electronicFolder(session.connection()), gbElectronic);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setReadOnly(true);
    folderRow->addRow(QStringLiteral("Folder:"), edFolder);
    formats->addLayout(folderRow);
    outer->addWidget(gbElectronic);
    // The lambda runs once at once, so the group starts disabled under Paper. toggled fires on
    // both check and uncheck, so going back to Paper disables the group again.
    const auto showElectronic = [this] { gbElectronic->setEnabled(rbElectronic->isChecked()); };
    connect(rbElectronic, &QRadioButton::toggled, this, showElectronic);
    showElectronic();

    ckExcludePaid = new QCheckBox(QStringLiteral("Exclude Billed Paid Entries"), this);
    ckExcludePaid->setObjectName(QStringLiteral("ckExcludePaid"));
    ckExcludePaid->setChecked(o.excludePaidBilled);
    ckUpdate = new QCheckBox(QStringLiteral("Update Statement Management"), this);
    ckUpdate->setObjectName(QStringLiteral("ckUpdate"));
    ckUpdate->setChecked(o.update);
    outer->addWidget(ckExcludePaid);
    outer->addWidget(ckUpdate);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TformStatementPrint::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
}

bool TformStatementPrint::electronic() const { return rbElectronic->isChecked(); }

StatementPrint::SendOptions TformStatementPrint::options() const
{
    StatementPrint::SendOptions o;
    // checkedId() is -1 when no button is checked, and the max turns that into 0, the first
    // format.
    o.format = StatementPrint::ElectronicFormat(std::max(0, rgFormat->checkedId()));
    o.excludePaidBilled = ckExcludePaid->isChecked();
    o.update = ckUpdate->isChecked();
    return o;
}

void TformStatementPrint::btnOkClick()
{
    const StatementPrint::SendOptions o = options();
    QString noFolder;
    // electronicPath is called with 0 and an empty argument only to learn whether a path can be
    // formed at all. When it returns empty, the filled-in noFolder text is what the user sees.
    if (electronic() && StatementPrint::electronicPath(m_session.connection(), 0, {}, &noFolder).isEmpty()) {
        m_session.boxes().error(noFolder);
        return;
    }
    // Options are saved only after the folder check passes; Cancel saves nothing.
    o.save(m_session.settings());
    accept();
}
