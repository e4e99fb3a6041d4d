#include "TformClaimList.h"

#include "BatchProgressWindow.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "TformCreateClaims.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const QString TformClaimList::OutputNotBuilt =
    QStringLiteral("Printing and sending claims is not built yet in this version of the program.");

TformClaimList::TformClaimList(Session& session, ClaimCreation::Mode mode, QWidget* parent)
    : QWidget(parent), m_session(session), m_list(session, mode)
{
    setObjectName(QStringLiteral("TformClaimList"));
    setWindowTitle(ClaimList::caption(mode));

    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformClaimList::*)()>>{
             {"btnCreateClaims", "&Create Claims...", &TformClaimList::createClaims},
             {"btnPrintSend", "&Print/Send Claims...", &TformClaimList::printSend},
             {"btnReprint", "&Reprint Claim", &TformClaimList::reprint}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    m_excludeDone = new QCheckBox(QStringLiteral("Exclude Done"), this);
    m_excludeDone->setObjectName(QStringLiteral("ckExcludeDone"));
    buttons->addWidget(m_excludeDone);
    outer->addLayout(buttons);

    m_model = new ListModel(m_list.cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(QStringLiteral("grdClaims"));
    m_grid->setMultiSelect(true);
    outer->addWidget(m_grid, 1);

    m_list.loadDefaults(session.settings());
    m_excludeDone->setChecked(m_list.excludeDone());
    connect(m_excludeDone, &QCheckBox::toggled, this, [this](bool on) {
        m_list.setExcludeDone(on);
        refresh();
    });
    resize(1000, 520);
    m_grid->restoreLayout(session.settings());
    refresh();
}

TformClaimList::~TformClaimList()
{
    m_grid->saveLayout(m_session.settings());
    m_list.saveDefaults(m_session.settings());
}

void TformClaimList::refresh() { m_grid->seek(QString()); }

void TformClaimList::createClaims()
{
    ClaimCreation creation(m_session, m_list.mode());
    BatchProgressWindow progress(QStringLiteral("Create Claims"), this);
    creation.create(
        [&]() -> std::optional<ClaimCriteria> {
            TformCreateClaims dialog(m_session, this);
            const auto criteria = dialog.ask();
            if (criteria)
                progress.show();
            return criteria;
        },
        progress);
    progress.hide();
    refresh();
}

void TformClaimList::printSend() { m_session.boxes().inform(OutputNotBuilt); }

void TformClaimList::reprint() { m_session.boxes().inform(OutputNotBuilt); }
