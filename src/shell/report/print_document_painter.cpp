#include "shell/report/print_document_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>

namespace krn::shell {

namespace {

QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QFont Font(double points, bool bold = false, bool italic = false, bool fixed = false) {
  QFont f;
  if (fixed) {
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                   QStringLiteral("Courier New")});
    f.setStyleHint(QFont::Monospace);
  } else {
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
  }
  // No ligatures: the PDF's text must read back (and search) letter for
  // letter, "Configuration" with its f and i.
  f.setStyleStrategy(QFont::PreferNoShaping);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// One pass over the document: the first counts the pages (no painter), the
// second paints them knowing their number.
class Pages {
 public:
  Pages(const PrintDocument& doc, QPagedPaintDevice& device, QPainter* painter, int total)
      : doc_(doc),
        device_(device),
        painter_(painter),
        total_(total),
        dpi_(device.logicalDpiY()),
        width_(device.width()),
        height_(device.height()) {}

  int Run() {
    StartPage();
    Line(Q(doc_.title), title_, Pt(2));
    if (!doc_.subtitle.empty()) Line(Q(doc_.subtitle), subtitle_, Pt(8));
    for (std::size_t i = 0; i < doc_.blocks.size(); ++i) {
      const PrintBlock& b = doc_.blocks[i];
      const PrintBlock* next = i + 1 < doc_.blocks.size() ? &doc_.blocks[i + 1] : nullptr;
      switch (b.style) {
        case PrintBlock::Style::Heading:
          if (b.newPage && !pageEmpty_) NewPage();
          KeepWithNext(TextHeight(Q(b.text), heading_, width_) + Pt(4), next);
          Line(Q(b.text), heading_, Pt(4));
          headingText_ = Q(b.text);
          subheadingText_.clear();
          break;
        case PrintBlock::Style::Subheading:
          KeepWithNext(Pt(8) + TextHeight(Q(b.text), subheading_, width_) + Pt(3), next);
          y_ += pageEmpty_ ? 0 : Pt(8);
          Line(Q(b.text), subheading_, Pt(3));
          subheadingText_ = Q(b.text);
          break;
        case PrintBlock::Style::Text: Line(Q(b.text), text_, Pt(4)); break;
        case PrintBlock::Style::Note: Line(Q(b.text), note_, Pt(4)); break;
        case PrintBlock::Style::Table: Table(b.table); break;
      }
    }
    return page_;
  }

 private:
  double Pt(double points) const { return points * dpi_ / 72.0; }

  // The height of the layout's text wrapped to `width`; the lines stay in
  // `layout`, which was made with the device, so that its font is measured
  // at the device's resolution.
  double Layout(QTextLayout& layout, double width) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double h = 0;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(std::max(width, 1.0));
      line.setPosition(QPointF(0, h));
      h += line.height();
    }
    layout.endLayout();
    return h;
  }
  double TextHeight(const QString& text, const QFont& font, double width) const {
    QTextLayout layout(text, font, &device_);
    return Layout(layout, width);
  }
  void DrawText(const QString& text, const QFont& font, double x, double y, double width) {
    if (!painter_) return;
    QTextLayout layout(text, font, &device_);
    Layout(layout, width);
    painter_->setPen(Qt::black);
    layout.draw(painter_, QPointF(x, y));
  }

  void StartPage() {
    ++page_;
    const QFontMetricsF fm(header_, &device_);
    const QString number = QStringLiteral("Page %1 of %2").arg(page_).arg(std::max(total_, page_));
    const double numberWidth = fm.horizontalAdvance(number);
    if (painter_) {
      painter_->setFont(header_);
      painter_->setPen(Qt::black);
      const QString left =
          fm.elidedText(Q(doc_.runningHeader), Qt::ElideMiddle, width_ - numberWidth - Pt(12));
      painter_->drawText(QPointF(0, fm.ascent()), left);
      painter_->drawText(QPointF(width_ - numberWidth, fm.ascent()), number);
      painter_->setPen(QPen(Qt::darkGray, Pt(0.5)));
      painter_->drawLine(QPointF(0, fm.height() + Pt(2)), QPointF(width_, fm.height() + Pt(2)));
    }
    y_ = fm.height() + Pt(10);
    pageEmpty_ = true;
  }

  void NewPage() {
    if (painter_) device_.newPage();
    StartPage();
  }

  // Starts a new page unless `height` fits below what is already there.
  void EnsureRoom(double height) {
    if (!pageEmpty_ && y_ + height > height_) NewPage();
  }

  // A heading is never the last thing on a page: it moves on with the
  // start of what follows it.
  void KeepWithNext(double height, const PrintBlock* next) {
    double more = 0;
    if (next && next->style == PrintBlock::Style::Table && next->table.Rows() > 0)
      more = HeadHeight(next->table) + RowHeight(next->table, 0);
    else if (next && next->style != PrintBlock::Style::Heading)
      more = TextHeight(Q(next->text), text_, width_) + Pt(4);
    EnsureRoom(height + more);
  }

  void Line(const QString& text, const QFont& font, double after) {
    const double h = TextHeight(text, font, width_);
    EnsureRoom(h);
    DrawText(text, font, 0, y_, width_);
    y_ += h + after;
    pageEmpty_ = false;
  }

  // Column edges from the relative widths.
  std::vector<double> Edges(const PrintTable& t) const {
    double sum = 0;
    for (std::size_t c = 0; c < t.Columns(); ++c) sum += c < t.widths.size() ? t.widths[c] : 1;
    std::vector<double> x{0};
    for (std::size_t c = 0; c < t.Columns(); ++c)
      x.push_back(x.back() + width_ * (c < t.widths.size() ? t.widths[c] : 1) / sum);
    return x;
  }
  static bool HasHead(const PrintTable& t) {
    return std::any_of(t.headings.begin(), t.headings.end(),
                       [](const std::string& h) { return !h.empty(); });
  }
  const QFont& CellFont(const PrintTable& t, std::size_t column) const {
    if (column < t.fixedWidth.size() && t.fixedWidth[column]) return fixedCell_;
    // A table without headings is a list of labels and values.
    if (!HasHead(t) && column == 0) return boldCell_;
    return cell_;
  }
  double CellsHeight(const PrintTable& t, const std::string* cells, const QFont* font) const {
    const std::vector<double> x = Edges(t);
    double h = 0;
    for (std::size_t c = 0; c < t.Columns(); ++c)
      h = std::max(h, TextHeight(Q(cells[c]), font ? *font : CellFont(t, c),
                                 x[c + 1] - x[c] - 2 * Pt(kPad)));
    return h + 2 * Pt(kPad);
  }
  double HeadHeight(const PrintTable& t) const {
    return HasHead(t) ? CellsHeight(t, t.headings.data(), &boldCell_) : 0;
  }
  double RowHeight(const PrintTable& t, std::size_t row) const {
    return CellsHeight(t, &t.cells[row * t.Columns()], nullptr);
  }

  void DrawCells(const PrintTable& t, const std::string* cells, double h, bool head) {
    if (painter_) {
      const std::vector<double> x = Edges(t);
      for (std::size_t c = 0; c < t.Columns(); ++c) {
        const QRectF box(x[c], y_, x[c + 1] - x[c], h);
        if (head) painter_->fillRect(box, QColor(230, 230, 230));
        painter_->setPen(QPen(QColor(150, 150, 150), Pt(0.5)));
        painter_->drawRect(box);
        DrawText(Q(cells[c]), head ? boldCell_ : CellFont(t, c), x[c] + Pt(kPad), y_ + Pt(kPad),
                 box.width() - 2 * Pt(kPad));
      }
    }
    y_ += h;
    pageEmpty_ = false;
  }

  void Table(const PrintTable& t) {
    if (t.Columns() == 0) return;
    const double head = HeadHeight(t);
    bool headShown = false;
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      const double h = RowHeight(t, r);
      // The headings go on with the rows, on every page the table covers.
      if (!headShown || y_ + h > height_) {
        if (!pageEmpty_ && y_ + (headShown ? 0 : head) + h > height_) {
          NewPage();
          // Which rack and slot the rows belong to, where that is not
          // on the page already.
          if (headShown && !headingText_.isEmpty()) {
            QString what = headingText_;
            if (!subheadingText_.isEmpty()) what += QStringLiteral(" - ") + subheadingText_;
            Line(what + QStringLiteral(" (continued)"), subheading_, Pt(3));
          }
        }
        if (head > 0) DrawCells(t, t.headings.data(), head, true);
        headShown = true;
      }
      DrawCells(t, &t.cells[r * t.Columns()], h, false);
    }
    y_ += Pt(6);
  }

  static constexpr double kPad = 2.5;  // points inside a cell

  const PrintDocument& doc_;
  QPagedPaintDevice& device_;
  QPainter* painter_;
  const int total_;
  const double dpi_;
  const double width_;
  const double height_;
  int page_ = 0;
  double y_ = 0;
  bool pageEmpty_ = true;
  QString headingText_;     // the rack whose blocks are being laid out
  QString subheadingText_;  // and the slot

  const QFont header_ = Font(7.5);
  const QFont title_ = Font(17, true);
  const QFont subtitle_ = Font(10);
  const QFont heading_ = Font(13, true);
  const QFont subheading_ = Font(10, true);
  const QFont text_ = Font(9.5);
  const QFont note_ = Font(9.5, false, true);
  const QFont cell_ = Font(8.5);
  const QFont boldCell_ = Font(8.5, true);
  const QFont fixedCell_ = Font(8, false, false, true);
};

}  // namespace

int PaintPrintDocument(const PrintDocument& document, QPagedPaintDevice& device) {
  const int pages = Pages(document, device, nullptr, 0).Run();
  QPainter painter;
  if (!painter.begin(&device)) return 0;
  Pages(document, device, &painter, pages).Run();
  painter.end();
  return pages;
}

bool PrintDocumentPdf(const PrintDocument& document, QByteArray& pdf, QString& error) {
  pdf.clear();
  QBuffer buffer(&pdf);
  if (!buffer.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("no memory for the PDF");
    return false;
  }
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
  writer.setTitle(Q(document.title + " - " + document.subtitle));
  writer.setCreator(QStringLiteral("KRN-735 configurator"));
  if (PaintPrintDocument(document, writer) == 0) {
    error = QStringLiteral("the PDF writer did not start");
    return false;
  }
  return true;
}

}  // namespace krn::shell
