#include "psdkit/sidebarform.h"

#include <QColorDialog>
#include <QTabWidget>
#include <QVBoxLayout>

#include "formkit/helpers/formlistener.h"

TSideBarFormBase::TSideBarFormBase(QWidget* parent) : QWidget(parent), m_parentWindow(parent) {
  setObjectName(QStringLiteral("SideBarFormBase"));
  setWindowTitle(QStringLiteral("SideBar"));
  setWindowFlag(Qt::FramelessWindowHint, true);
  resize(227, 673);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  pgSideBar = new QTabWidget(this);
  pgSideBar->setObjectName(QStringLiteral("pgSideBar"));
  // Tabs keep their whole captions; in a bar too narrow for all of them
  // they scroll.
  pgSideBar->setUsesScrollButtons(true);
  pgSideBar->setElideMode(Qt::ElideNone);
  layout->addWidget(pgSideBar);
}

TSideBarFormBase::~TSideBarFormBase() = default;

QColorDialog* TSideBarFormBase::ColorDialog() {
  if (!cdChnColor) {
    cdChnColor = new QColorDialog(this);
    cdChnColor->setObjectName(QStringLiteral("cdChnColor"));
  }
  return cdChnColor;
}

void TSideBarFormBase::AddPage(TFormListener* page) {
  if (!page) return;
  auto* sheet = new QWidget(pgSideBar);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  page->setParent(sheet);
  page->setWindowFlags(Qt::Widget);
  layout->addWidget(page);
  pgSideBar->addTab(sheet, page->windowTitle());
  pgSideBar->setCurrentWidget(sheet);
  page->show();
}

void TSideBarFormBase::RemovePage(TFormListener* page) {
  if (!page) return;
  QWidget* sheet = page->parentWidget();
  if (!sheet) return;
  const int index = pgSideBar->indexOf(sheet);
  if (index < 0) return;
  pgSideBar->removeTab(index);
  delete sheet;  // the page goes with its tab
}

int TSideBarFormBase::GetPageCount() const { return pgSideBar->count(); }
