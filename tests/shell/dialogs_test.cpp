// Rack Properties and Module Properties, opened from the tree's menus and
// answered as the user does.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "shell/dialogs/module_properties_dialog.h"
#include "shell/dialogs/rack_properties_dialog.h"
#include "shell_fixture.h"

namespace krn::shell::test {
namespace {

class DialogsTest : public ShellTest {};

void ClickOk(QDialog* dialog) {
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST_F(DialogsTest, RackPropertiesSetsDirectionsAndRelabelsTheRack) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("heard.lkw"), 1, false, false)));
  const uint32_t before = Image().CfgId;

  QStringList cards;
  QString address;
  bool emptySlotGreyed = false;
  auto watch = WhenShown<RackPropertiesDialog>([&](RackPropertiesDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rack Properties"));
    address = dialog->AddressText();
    for (int s = 0; s < 6; ++s) cards << dialog->SlotText(s);
    for (int s = 0; s < 12; ++s)
      EXPECT_EQ(dialog->DirectionBox(s)->currentText(), QStringLiteral("Undefined"));
    emptySlotGreyed = !dialog->DirectionBox(3)->isEnabled();
    dialog->DirectionBox(0)->setCurrentIndex(1);  // Output
    dialog->DirectionBox(1)->setCurrentIndex(0);  // Input
    ClickOk(dialog);
  });
  RightClick(View().RackItem(0), true, Choose(QStringLiteral("Edit &Rack Properties")));

  ASSERT_TRUE(watch->Answered());
  EXPECT_EQ(address, QStringLiteral("   0"));
  EXPECT_EQ(cards,
            QStringList({QStringLiteral("Digital 16 bits"), QStringLiteral("Digital 8 bits"),
                         QStringLiteral("Analog 8 channels"), QStringLiteral("Empty Slot"),
                         QStringLiteral("Digital 32 bits"), QStringLiteral("Digital 8 bits")}));
  EXPECT_TRUE(emptySlotGreyed);
  EXPECT_EQ(Image().Racks[0].IOTypeArray[0], kDirOutput);
  EXPECT_EQ(Image().Racks[0].IOTypeArray[1], kDirInput);
  EXPECT_EQ(Image().Racks[0].IOTypeArray[2], kDirUndefined);
  EXPECT_NE(Image().CfgId, before);
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_EQ(View().ImageOf(View().SlotItem(0, 0)), 3);
  EXPECT_TRUE(View().SlotItem(0, 0)->text(0).startsWith(
      QStringLiteral("Slot A,  16 bit Digital Output(0 - 15) - Clx Addr: ")));
  EXPECT_TRUE(View().ModuleItem()->text(0).endsWith(QString::asprintf("(%08x)", Image().CfgId)));
}

TEST_F(DialogsTest, RackPropertiesCancelChangesNothing) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("heard.lkw"), 1, false, false)));
  const ConfigImage before = Image();
  auto watch = WhenShown<RackPropertiesDialog>([](RackPropertiesDialog* dialog) {
    dialog->DirectionBox(0)->setCurrentIndex(0);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  RightClick(View().RackItem(0), true, Choose(QStringLiteral("Edit &Rack Properties")));
  ASSERT_TRUE(watch->Answered());
  EXPECT_EQ(Image(), before);
  EXPECT_FALSE(Doc().IsModified());
}

TEST_F(DialogsTest, ScannerModulePropertiesStoresNameAndRuntimeOption) {
  Start(ScannerVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.pcw"), 2, true, true)));
  Image().Options = 0x80000001u;
  UpdateCfgId(Image());
  View().RelabelModule();
  ASSERT_TRUE(View().ModuleItem()->text(0).contains(QStringLiteral("Mode:One P-P per scan")));

  bool oneChosenAtStart = false;
  QString typed;
  auto watch = WhenShown<ModulePropertiesDialog>([&](ModulePropertiesDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KRN-735 Scanner Properties"));
    EXPECT_EQ(dialog->NameField()->text(), QStringLiteral("Line4"));
    oneChosenAtStart =
        dialog->OneCardButton()->isChecked() && !dialog->AllCardsButton()->isChecked();
    QTest::mouseClick(dialog->AllCardsButton(), Qt::LeftButton);
    dialog->NameField()->selectAll();
    QTest::keyClicks(dialog->NameField(), QStringLiteral("Press_Line_North7"));  // 17 characters
    typed = dialog->NameField()->text();
    QTest::keyClick(dialog->NameField(), Qt::Key_Return);
  });
  RightClick(View().ModuleItem(), true, Choose(QStringLiteral("&Edit Module Properties")));

  ASSERT_TRUE(watch->Answered());
  EXPECT_TRUE(oneChosenAtStart);
  EXPECT_EQ(typed, QStringLiteral("Press_Line_Nort"));
  EXPECT_EQ(ImageName(Image()), "Press_Line_Nort");
  EXPECT_EQ(Image().Options, 0x80000000u);
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_EQ(View().ModuleItem()->text(0),
            QString::asprintf("KRN735-Scanner(Press_Line_Nort), Mode:All P-P per scan, "
                              "Configuration Signature (%08x)",
                              Image().CfgId));
}

TEST_F(DialogsTest, MonitorModulePropertiesCancelKeepsAndOkMarksModified) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.lkw"), 2, true, true)));
  const ConfigImage before = Image();

  auto cancel = WhenShown<ModulePropertiesDialog>([](ModulePropertiesDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KRN-735 Monitor Properties"));
    EXPECT_EQ(dialog->AllCardsButton(), nullptr);
    QTest::keyClicks(dialog->NameField(), QStringLiteral("X"));
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  RightClick(View().ModuleItem(), true, Choose(QStringLiteral("&Edit Module Properties")));
  ASSERT_TRUE(cancel->Answered());
  EXPECT_EQ(Image(), before);
  EXPECT_FALSE(Doc().IsModified());

  // OK without a change still counts as an edit.
  auto ok =
      WhenShown<ModulePropertiesDialog>([](ModulePropertiesDialog* dialog) { ClickOk(dialog); });
  RightClick(View().ModuleItem(), true, Choose(QStringLiteral("&Edit Module Properties")));
  ASSERT_TRUE(ok->Answered());
  EXPECT_EQ(Image(), before);
  EXPECT_TRUE(Doc().IsModified());
}

// A stored name of 17 characters is shown whole; OK refuses it until it is
// shortened, instead of cutting it silently. A name that cannot start a
// ControlLogix tag name shows a hint; OK still takes it.
TEST_F(DialogsTest, ModulePropertiesKeepsALongStoredNameAndHintsAtTagNames) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.lkw"), 2, true, true)));
  // Files and modules may hold 17 characters; the dialog stores 15.
  const std::string_view long17 = "Press_Line_North7";
  std::copy(long17.begin(), long17.end(), Image().Name.begin());
  UpdateCfgId(Image());
  const ConfigImage stored = Image();

  QString shown;
  bool stillOpen = false;
  QString hintForBlank;
  bool hintForGoodName = true;
  auto watch = WhenShown<ModulePropertiesDialog>([&](ModulePropertiesDialog* dialog) {
    shown = dialog->NameField()->text();
    QTest::keyClicks(dialog->NameField(), QStringLiteral("X"));  // no room for more
    ClickOk(dialog);
    stillOpen = dialog->isVisible();
    dialog->NameField()->setText(QStringLiteral("Press line"));
    hintForBlank = dialog->NameHint()->isVisible() ? dialog->NameHint()->text() : QString();
    dialog->NameField()->setText(QStringLiteral("Press_Line"));
    hintForGoodName = dialog->NameHint()->isVisible();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  RightClick(View().ModuleItem(), true, Choose(QStringLiteral("&Edit Module Properties")));
  ASSERT_TRUE(watch->Answered());
  EXPECT_EQ(shown, QStringLiteral("Press_Line_North7"));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Please enter no more than 15 characters.");
  EXPECT_EQ(hintForBlank, QStringLiteral("RSLogix 5000 refuses tags made from this name: the blank "
                                         "at position 6 is not a letter, digit or underscore."));
  EXPECT_FALSE(hintForGoodName);
  EXPECT_EQ(Image(), stored);
}

// "All Files (*.*)" lists every file, those without an extension too.
TEST_F(DialogsTest, AllFilesListsFilesWithoutAnExtension) {
  for (const char* name : {"README", "line4.lkw", "notes.txt"}) {
    QFile file(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList listed;
  auto watch = WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(dir.path());
    dialog->selectNameFilter(QStringLiteral("All Files (*.*)"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (listed.size() < 3 && !waited.hasExpired(5000)) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      listed.clear();
      const QModelIndex root = model->index(dir.path());
      for (int row = 0; row < model->rowCount(root); ++row)
        listed << model->index(row, 0, root).data().toString();
    }
    dialog->reject();
  });
  RunFileDialog(OpenFileRequest(MonitorVariant()), nullptr);
  ASSERT_TRUE(watch->Answered());
  listed.sort();
  EXPECT_EQ(listed, QStringList({QStringLiteral("README"), QStringLiteral("line4.lkw"),
                                 QStringLiteral("notes.txt")}));
}

}  // namespace
}  // namespace krn::shell::test
