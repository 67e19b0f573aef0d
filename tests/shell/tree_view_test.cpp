// The configuration tree as the user sees it: nodes, labels, pictures and
// expansion after open, allocation and Delete Rack; the right-click menus
// and the double-click.
#include <QImage>
#include <QTest>

#include "shell/command_ids.h"
#include "shell_fixture.h"

namespace krn::shell::test {
namespace {

// Adds nothing to ShellTest; the tests use its inherited Start, View, Image, Doc, Action,
// RightClick, app and ui members.
class TreeViewTest : public ShellTest {};

// A double-click as the window system delivers it: press, release, the
// double-click event, release.
void DoubleClick(QWidget* widget, const QPoint& pos) {
  // Positions are in the coordinates of the widget passed in, which is the tree's viewport in
  // every call below.
  QTest::mousePress(widget, Qt::LeftButton, {}, pos);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// Puts the configuration id into the label format; with "%08x" an id of 0x1A2B comes out as
// "00001a2b", padded to eight lowercase hex digits.
QString SignatureLabel(const char* format, uint32_t cfgId) {
  return QString::asprintf(format, cfgId);
}

TEST_F(TreeViewTest, OpenedFileShowsEveryRackAndSlotExpanded) {
  Start(MonitorVariant());
  // The second argument matches the rack count the tests then find: 2 here, and 16 and 3 in the
  // later tests.
  const QString path = Sample(QStringLiteral("lines.lkw"), 2, true, true);
  ASSERT_TRUE(app->OpenDocumentFile(path));

  ConfigTreeView& view = View();
  ASSERT_EQ(view.topLevelItemCount(), 1);
  QTreeWidgetItem* module = view.ModuleItem();
  EXPECT_EQ(module->text(0),
            SignatureLabel("KRN735-Monitor(Line4), Configuration Signature (%08x)", Image().CfgId));
  // Module and rack nodes carry nonzero item data, while every slot node below carries 0.
  EXPECT_EQ(ConfigTreeView::ItemData(module), 0x01000000u);
  // Picture indices as these tests pair them: 0 for the module, 1 for a rack, 2 for the input
  // slots A and C, 3 for the output slot B, 5 for the empty slot D and 4 for a slot without
  // direction.
  EXPECT_EQ(view.ImageOf(module), 0);
  ASSERT_EQ(module->childCount(), 2);
  EXPECT_TRUE(module->isExpanded());

  QTreeWidgetItem* rack1 = view.RackItem(1);
  EXPECT_EQ(rack1->text(0), QStringLiteral("Rack Address: 120"));
  EXPECT_EQ(ConfigTreeView::ItemData(rack1), 0x02000001u);
  EXPECT_EQ(view.ImageOf(rack1), 1);
  EXPECT_TRUE(rack1->isExpanded());
  // Every rack lists twelve slot nodes, empty slots included, as slot D's "Empty Slot" label
  // shows.
  ASSERT_EQ(rack1->childCount(), 12);

  // Slot A: the first input, at the start of the cards' part of I.Data.
  EXPECT_EQ(view.SlotItem(0, 0)->text(0),
            QStringLiteral("Slot A,  16 bit Digital Input(0 - 15) - Clx Addr: I.Data[2].0-15"));
  // Only the text up to the bracket is pinned, so the data word after "S.Data[" is left free; the
  // point range 136 - 143 on rack 1 follows on from rack 0's points.
  EXPECT_TRUE(view.SlotItem(1, 1)->text(0).startsWith(
      QStringLiteral("Slot B,  8 bit Digital Output(136 - 143) - Clx Addr: S.Data[")));
  EXPECT_TRUE(view.SlotItem(1, 2)->text(0).startsWith(
      QStringLiteral("Slot C, 8 channel Analog Input(144 - 159) - Clx Addr: I.Data[")));
  // An empty slot's label has no point range and no address part.
  EXPECT_EQ(view.SlotItem(1, 3)->text(0), QStringLiteral("Slot D - Empty Slot"));
  const int images[] = {2, 3, 2, 5, 3, 2, 5, 5, 5, 5, 5, 5};
  for (int s = 0; s < 12; ++s) {
    EXPECT_EQ(view.ImageOf(view.SlotItem(1, s)), images[s]) << "slot " << s;
    EXPECT_EQ(ConfigTreeView::ItemData(view.SlotItem(1, s)), 0u);
  }
  // Opening a file leaves nothing selected.
  EXPECT_EQ(view.currentItem(), nullptr);
  // "[*]" is Qt's modified-state placeholder: it stays in the title text and only shows as an
  // asterisk while the window is marked modified.
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("lines.lkw[*] - Lookwell"));
}

// Dotted lines join the nodes: beside the slots of rack 0, the rack level's
// column carries the line on to rack 1.
TEST_F(TreeViewTest, LinesJoinTheNodes) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.lkw"), 2, true, true)));
  Frame().resize(600, 500);
  QApplication::processEvents();
  ConfigTreeView& view = View();
  const QImage shot = view.viewport()->grab().toImage();
  const QColor base = view.palette().color(QPalette::Base);
  // Half an indentation left of rack 0's label is the middle of the rack level's branch column,
  // where the line from rack 0 runs on to rack 1.
  const int x = view.visualItemRect(view.RackItem(0)).left() - view.indentation() / 2;
  const QRect row = view.visualItemRect(view.SlotItem(0, 1));
  // A sample column at or left of 0 would lie outside the grabbed image.
  ASSERT_GT(x, 0);
  int drawn = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    if (shot.pixelColor(x * shot.width() / view.viewport()->width(), y) != base) ++drawn;
  // A dotted line leaves gaps, so more than a quarter of the row's pixels differing from the base
  // colour is enough.
  EXPECT_GT(drawn, row.height() / 4);
}

TEST_F(TreeViewTest, SlotsWithoutDirectionShowQuestionMarks) {
  Start(ScannerVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("heard.pcw"), 1, false, false)));
  ConfigTreeView& view = View();
  // The scanner's module label also names its mode ahead of the signature.
  EXPECT_EQ(
      view.ModuleItem()->text(0),
      SignatureLabel("KRN735-Scanner(Line4), Mode:All P-P per scan, Configuration Signature (%08x)",
                     Image().CfgId));
  // A slot with no address shows "Clx Addr: Undefined" in place of a data word.
  EXPECT_EQ(view.SlotItem(0, 0)->text(0),
            QStringLiteral("Slot A, Digital (unknown direction), 16 bit - Clx Addr: Undefined"));
  EXPECT_EQ(view.SlotItem(0, 2)->text(0),
            QStringLiteral("Slot C, Analog (unknown direction), 8 channel - Clx Addr: Undefined"));
  EXPECT_EQ(view.ImageOf(view.SlotItem(0, 0)), 4);
  EXPECT_EQ(view.ImageOf(view.SlotItem(0, 3)), 5);
}

TEST_F(TreeViewTest, AutoAllocateFromTheActionsMenuAddressesEverySlot) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("dirs.lkw"), 16, true, false)));
  // Export Tags stays disabled until every slot has an address.
  ASSERT_FALSE(Action(kCmdExportTags)->isEnabled());
  // Allocation changes the configuration id, and the module label has to follow the new one.
  const uint32_t before = Image().CfgId;

  Action(kCmdAutoAllocate)->trigger();

  // Every slot in this file has a direction, so allocation runs without any message.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_NE(Image().CfgId, before);
  EXPECT_TRUE(View().ModuleItem()->text(0).endsWith(QString::asprintf("(%08x)", Image().CfgId)));
  for (int r = 0; r < 16; ++r) {
    // Slot A of each of the 16 racks must now have an address.
    EXPECT_FALSE(View().SlotItem(r, 0)->text(0).endsWith(QStringLiteral("Undefined"))) << r;
    EXPECT_TRUE(View().RackItem(r)->isExpanded());
  }
  EXPECT_TRUE(Action(kCmdExportTags)->isEnabled());
}

TEST_F(TreeViewTest, AutoAllocateRefusesSlotsWithoutDirection) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("heard.lkw"), 2, false, false)));
  // The whole image is copied so the test can show that the refusal changed nothing at all.
  const ConfigImage before = Image();

  Action(kCmdAutoAllocate)->trigger();

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "All I/O slots must have a defined direction (input or output).\n"
            "Edit your Rack properties to define the I/O direction for all I/O slots");
  // The refusal still offers Ok and Cancel, and it shows no icon.
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
  EXPECT_EQ(Image(), before);
  EXPECT_FALSE(Doc().IsModified());
}

TEST_F(TreeViewTest, DeleteRackAsksOnlyWhenAddressesWouldBeLost) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("three.lkw"), 3, true, true)));
  ASSERT_TRUE(Action(kCmdExportTags)->isEnabled());
  const ConfigImage before = Image();
  const QString question =
      QStringLiteral("This operation will clear all the current ControlLogix address information.");

  // ui.answers supplies the replies to the scripted message boxes; with Cancel the rack and every
  // address stay.
  ui.answers = {MsgResult::Cancel};
  RightClick(View().RackItem(0), true, Choose(QStringLiteral("&Delete Rack")));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(QString::fromStdString(ui.messages[0].text), question);
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(Image(), before);
  EXPECT_EQ(View().ModuleItem()->childCount(), 3);

  // With Ok, rack 0 goes, the rack at address 120 moves up to index 0 and every slot address is
  // cleared.
  ui.answers = {MsgResult::Ok};
  RightClick(View().RackItem(0), true, Choose(QStringLiteral("&Delete Rack")));
  EXPECT_EQ(Image().NumRacks, 2u);
  ASSERT_EQ(View().ModuleItem()->childCount(), 2);
  EXPECT_EQ(View().RackItem(0)->text(0), QStringLiteral("Rack Address: 120"));
  EXPECT_TRUE(View().SlotItem(0, 0)->text(0).endsWith(QStringLiteral("Clx Addr: Undefined")));
  EXPECT_TRUE(View().RackItem(1)->isExpanded());
  EXPECT_TRUE(Doc().IsModified());
  // Export Tags stays enabled although the addresses are now cleared.
  EXPECT_TRUE(Action(kCmdExportTags)->isEnabled());

  // Without complete addresses nothing is asked.
  RightClick(View().RackItem(1), true, Choose(QStringLiteral("&Delete Rack")));
  // The count stays at 2, one message from each earlier delete, because the addresses were already
  // cleared and nothing was asked.
  EXPECT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(Image().NumRacks, 1u);
  EXPECT_EQ(View().RackItem(0)->text(0), QStringLiteral("Rack Address: 120"));
}

TEST_F(TreeViewTest, RightClickOnALabelSelectsItsNodeAndOpensItsMenu) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.lkw"), 2, true, true)));
  ConfigTreeView& view = View();

  // RightClick returns the texts of the menu it opened, or an empty list when no menu came up.
  EXPECT_EQ(RightClick(view.ModuleItem()),
            QStringList({QStringLiteral("&Edit Module Properties"),
                         QStringLiteral("&Auto-allocate ControlLogix Addressing")}));
  EXPECT_EQ(view.currentItem(), view.ModuleItem());

  EXPECT_EQ(RightClick(view.RackItem(1)),
            QStringList({QStringLiteral("Edit &Rack Properties"), QStringLiteral("&Delete Rack")}));
  EXPECT_EQ(view.currentItem(), view.RackItem(1));

  // A slot's label selects the slot but has no menu.
  EXPECT_TRUE(RightClick(view.SlotItem(0, 4)).isEmpty());
  EXPECT_EQ(view.currentItem(), view.SlotItem(0, 4));

  // Off the label (on the picture): no menu, the selection stays.
  EXPECT_TRUE(RightClick(view.RackItem(0), false).isEmpty());
  EXPECT_EQ(view.currentItem(), view.SlotItem(0, 4));
}

// From the keyboard, Shift+F10 opens the selected node's menu, at its
// label, as the Menu key does.
TEST_F(TreeViewTest, ShiftF10OpensTheSelectedNodesMenu) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.lkw"), 2, true, true)));
  ConfigTreeView& view = View();
  view.setCurrentItem(view.RackItem(1));
  QStringList texts;
  QPoint at;
  // The callback records the menu's texts and position, then closes the menu so the test can go
  // on.
  auto watch = WhenShown<QMenu>(
      [&](QMenu* menu) {
        texts = MenuTexts(menu);
        at = menu->pos();
        menu->close();
      },
      true);
  QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(texts,
            QStringList({QStringLiteral("Edit &Rack Properties"), QStringLiteral("&Delete Rack")}));
  // The menu opens at the centre of the selected node's label, mapped from viewport to global
  // coordinates.
  EXPECT_EQ(at, view.viewport()->mapToGlobal(view.LabelRect(view.RackItem(1)).center()));
  // F10 alone opens nothing.
  auto none = WhenShown<QMenu>([](QMenu* menu) { menu->close(); }, true);
  QTest::keyClick(&view, Qt::Key_F10);
  // Lets any menu that was queued appear before the check.
  QApplication::processEvents();
  EXPECT_FALSE(none->Answered());
}

TEST_F(TreeViewTest, ScannerRackMenuHasNoDeleteRack) {
  Start(ScannerVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.pcw"), 2, true, true)));
  // A scanner rack cannot be deleted, so its menu holds only the properties entry.
  EXPECT_EQ(RightClick(View().RackItem(0)), QStringList({QStringLiteral("Edit &Rack Properties")}));
}

TEST_F(TreeViewTest, DoubleClickOnALabelSelectsWithoutCollapsing) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("two.lkw"), 2, true, true)));
  ConfigTreeView& view = View();
  QTreeWidgetItem* rack = view.RackItem(0);
  const QRect label = view.LabelRect(rack);

  DoubleClick(view.viewport(), label.center());
  EXPECT_EQ(view.currentItem(), rack);
  // A double-click on the label must not fold the rack the way the tree's own double-click does.
  EXPECT_TRUE(rack->isExpanded());

  // On the picture the tree's own double-click applies: the rack folds.
  DoubleClick(view.viewport(), QPoint(label.left() - 10, label.center().y()));
  // Ten pixels left of the label lands on the picture.
  EXPECT_FALSE(rack->isExpanded());
}

}  // namespace
}  // namespace krn::shell::test
