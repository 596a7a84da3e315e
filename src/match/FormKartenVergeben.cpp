#include "FormKartenVergeben.h"

TFormKartenVergeben* FormKartenVergeben = nullptr;

TFormKartenVergeben::TFormKartenVergeben(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormKartenVergeben"));
    FormKartenVergeben = this;
}

TFormKartenVergeben::~TFormKartenVergeben()
{
    if (FormKartenVergeben == this)
        FormKartenVergeben = nullptr;
}

void TFormKartenVergeben::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
