// A printed document as our printing libraries lay it out: a title, heading lines repeated on
// every page, a table of rows in columns, closing lines (totals, signature blocks) and the page
// number "Page n of m" at the foot of every page. RenderDocument paints it on any paged device
// (a PDF writer or a printer) and leaves the device's page size as it was set.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;

namespace kv::printlibs {

struct TColumn {
  QString title;
  int width = 10;      // relative width
  bool right = false;  // numbers are right-aligned
};

struct TRow {
  enum Kind { Line, Subtotal, Total, Text, Space };
  QStringList cells;  // one per column; Text: the first cell across the whole width
  Kind kind = Line;
};

struct TDocument {
  QString title;
  QString mark;         // top right of every page, e.g. the copy kind
  QStringList heading;  // under the title on every page
  std::vector<TColumn> columns;
  std::vector<TRow> rows;
  QString pageWord = QStringLiteral("Page %1 of %2");
  bool landscape = false;  // wide tables
};

// Paints the document; false with `error` set when the device cannot be painted on.
bool RenderDocument(const TDocument& document, QPagedPaintDevice& device, QString& error);

// The number of pages the document takes on the device (for tests and the benchmark).
int PageCount(const TDocument& document, QPagedPaintDevice& device);

}  // namespace kv::printlibs
