#include "printlibs/common/page_layout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace kv::printlibs {

namespace {

// Geometry of one page, in device pixels.
struct TGeometry {
  QRect body;  // inside the margins
  int line = 0;
  int headerLines = 0;
  int rowsPerPage = 0;
};

TGeometry Measure(const TDocument& doc, QPagedPaintDevice& device, const QFont& font) {
  TGeometry g;
  const QFontMetrics metrics(font, &device);
  g.line = metrics.height() + metrics.height() / 4;
  const int margin = device.logicalDpiX() / 2;  // half an inch
  g.body = QRect(margin, margin, device.width() - 2 * margin, device.height() - 2 * margin);
  // Title, the heading lines, a blank, the column titles and their rule.
  g.headerLines = 2 + static_cast<int>(doc.heading.size()) + 2;
  const int footerLines = 2;
  g.rowsPerPage = std::max(1, g.body.height() / g.line - g.headerLines - footerLines);
  return g;
}

QFont BaseFont(const QPagedPaintDevice& device) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  // No ligatures: "ff" stays two letters, so the documents' text can be searched and copied.
  font.setStyleStrategy(QFont::PreferNoShaping);
  // Eight points on letter paper; smaller pages (label stock) keep the same text size.
  font.setPointSizeF(device.width() < device.logicalDpiX() * 5 ? 6.5 : 8.0);
  return font;
}

class TPagePainter {
 public:
  TPagePainter(const TDocument& doc, QPainter& painter, const TGeometry& g, const QFont& font)
      : doc_(doc), p_(painter), g_(g), font_(font), bold_(font) {
    bold_.setBold(true);
    int total = 0;
    for (const auto& c : doc_.columns) total += c.width;
    int x = g_.body.left();
    for (const auto& c : doc_.columns) {
      const int w = g_.body.width() * c.width / std::max(1, total);
      columnX_.push_back(x);
      columnW_.push_back(w);
      x += w;
    }
  }

  void Header(int page, int pages) {
    int y = g_.body.top();
    QFont title(bold_);
    title.setPointSizeF(font_.pointSizeF() * 1.5);
    p_.setFont(title);
    p_.drawText(QRect(g_.body.left(), y, g_.body.width(), 2 * g_.line),
                Qt::AlignLeft | Qt::AlignVCenter, doc_.title);
    p_.setFont(bold_);
    p_.drawText(QRect(g_.body.left(), y, g_.body.width(), 2 * g_.line),
                Qt::AlignRight | Qt::AlignVCenter, doc_.mark);
    y += 2 * g_.line;
    p_.setFont(font_);
    for (const QString& line : doc_.heading) {
      p_.drawText(QRect(g_.body.left(), y, g_.body.width(), g_.line), Qt::AlignLeft, line);
      y += g_.line;
    }
    y += g_.line;
    p_.setFont(bold_);
    for (size_t i = 0; i < doc_.columns.size(); ++i) Cell(i, y, doc_.columns[i].title);
    y += g_.line;
    p_.drawLine(g_.body.left(), y - g_.line / 6, g_.body.right(), y - g_.line / 6);
    p_.setFont(font_);
    const int footY = g_.body.bottom() - g_.line;
    p_.drawText(QRect(g_.body.left(), footY, g_.body.width(), g_.line), Qt::AlignRight,
                doc_.pageWord.arg(page).arg(pages));
    y_ = y;
  }

  void Row(const TRow& row) {
    if (row.kind == TRow::Space) {
      y_ += g_.line;
      return;
    }
    const bool strong = row.kind == TRow::Subtotal || row.kind == TRow::Total;
    p_.setFont(strong ? bold_ : font_);
    if (row.kind == TRow::Total) {
      p_.drawLine(g_.body.left(), y_, g_.body.right(), y_);
    }
    if (row.kind == TRow::Text) {
      p_.drawText(QRect(g_.body.left(), y_, g_.body.width(), g_.line), Qt::AlignLeft,
                  row.cells.value(0));
    } else {
      for (size_t i = 0; i < doc_.columns.size() && i < size_t(row.cells.size()); ++i) {
        Cell(i, y_, row.cells[static_cast<qsizetype>(i)]);
      }
    }
    y_ += g_.line;
  }

 private:
  void Cell(size_t i, int y, const QString& text) {
    const int pad = g_.line / 4;
    const QRect r(columnX_[i] + pad, y, columnW_[i] - 2 * pad, g_.line);
    // A text wider than its column is cut with an ellipsis rather than run into the next.
    const QString shown = p_.fontMetrics().elidedText(text, Qt::ElideRight, r.width());
    p_.drawText(r, (doc_.columns[i].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                shown);
  }

  const TDocument& doc_;
  QPainter& p_;
  const TGeometry& g_;
  QFont font_;
  QFont bold_;
  std::vector<int> columnX_;
  std::vector<int> columnW_;
  int y_ = 0;
};

}  // namespace

int PageCount(const TDocument& document, QPagedPaintDevice& device) {
  const TGeometry g = Measure(document, device, BaseFont(device));
  const int rows = static_cast<int>(document.rows.size());
  return std::max(1, (rows + g.rowsPerPage - 1) / g.rowsPerPage);
}

bool RenderDocument(const TDocument& document, QPagedPaintDevice& device, QString& error) {
  const QFont font = BaseFont(device);
  const TGeometry g = Measure(document, device, font);
  const int pages = PageCount(document, device);
  QPainter painter;
  if (!painter.begin(&device)) {
    error = QStringLiteral("the printer or file cannot be written to");
    return false;
  }
  TPagePainter page(document, painter, g, font);
  size_t next = 0;
  for (int n = 1; n <= pages; ++n) {
    if (n > 1 && !device.newPage()) {
      error = QStringLiteral("the printer refused a new page");
      painter.end();
      return false;
    }
    page.Header(n, pages);
    for (int i = 0; i < g.rowsPerPage && next < document.rows.size(); ++i) {
      page.Row(document.rows[next++]);
    }
  }
  if (!painter.end()) {
    error = QStringLiteral("the document could not be finished");
    return false;
  }
  return true;
}

}  // namespace kv::printlibs
