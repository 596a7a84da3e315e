// The console's protocol information: referees, remark and the kick-off team it shows.
#include <memory>

#include "Dialogs.h"
#include "FormSpielen.h"
#include "FormSpielleiter.h"

void TFormSpielen::SBSpielprotokollinformationenClick()
{
    auto dlg = std::make_unique<TFormSpielleiter>(this);
    FormSpielleiter = dlg.get();
    dlg->Wettbewerb = Wettbew;
    dlg->SpielId = Spiel;
    if (dlg->exec() == mr::Ok)
        StAnspiel->setText(QStringLiteral("Anspiel:\r\n") + dlg->Anspielrecht);
}
