#include "xbase/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "xbase/table_runs.h"

namespace kv::xbase {

namespace {

bool hasExtension(std::string_view path, std::string_view ext) {
  if (path.size() < ext.size()) return false;
  return iequals(path.substr(path.size() - ext.size()), ext);
}

std::string withExtension(std::string_view stationPath, std::string_view ext) {
  std::string p(stationPath);
  if (!hasExtension(p, ext)) p += ext;
  return p;
}

std::string replaceExtension(const std::string& path, std::string_view ext) {
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return path + std::string(ext);
  }
  return path.substr(0, dot) + std::string(ext);
}

// The index file beside a table: the same base name with ".cdx" in whatever case exists.
std::string indexPathFor(const std::string& dbfPath) {
  std::string lower = replaceExtension(dbfPath, ".cdx");
  return platform::resolvePath(lower).string();
}

int openIndexFd(const std::string& path, bool readOnly, bool create) {
  int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (create) flags |= O_CREAT | O_TRUNC;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0 && !create && !readOnly && (errno == EACCES || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    throw XbaseError("cannot open index " + path + ": " + std::strerror(errno));
  }
  return fd;
}

bool truthText(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && t[i] == '.') ++i;
  if (i >= t.size()) return false;
  char c = t[i];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

}  // namespace

Table::~Table() {
  try {
    if (bulk_) endBulk();
    flush();
  } catch (const XbaseError&) {
    // A table that cannot be written any more is closed all the same.
  }
  cursor_.reset();
  cdx_.reset();
  if (cdxFd_ >= 0) ::close(cdxFd_);
}

std::unique_ptr<Table> Table::open(std::string_view stationPath) {
  std::string path = platform::resolvePath(withExtension(stationPath, ".dbf")).string();
  std::unique_ptr<Table> t(new Table());
  t->dbf_ = DbfFile::open(path);
  if (t->dbf_->hasStructuralIndex()) {
    std::string ipath = indexPathFor(path);
    struct stat st {};
    if (::stat(ipath.c_str(), &st) != 0) {
      throw XbaseError("the production index of " + path + " is missing: " + ipath);
    }
    t->cdxFd_ = openIndexFd(ipath, t->dbf_->readOnly(), false);
    try {
      t->cdx_ = CdxFile::open(t->cdxFd_, ipath);
    } catch (const XbaseError&) {
      // Another program may be half-way through changing the index: read it again while
      // holding the table's write lock, which every writer holds for the whole change.
      if (!t->dbf_->lockWrite(t->lockTimeoutMs_)) throw;
      try {
        t->cdx_ = CdxFile::open(t->cdxFd_, ipath);
      } catch (...) {
        t->dbf_->unlockWrite();
        throw;
      }
      t->dbf_->unlockWrite();
    }
    t->loadTags();
  }
  t->record_ = t->dbf_->blankRecord();
  t->original_ = t->record_;
  return t;
}

std::unique_ptr<Table> Table::create(std::string_view stationPath,
                                     const std::vector<FieldInfo>& fields,
                                     const std::vector<TagDef>& tags) {
  std::string path = platform::resolvePath(withExtension(stationPath, ".dbf")).string();
  // A new file, never the old one rewritten in place: a handle that another part of the
  // program still holds on the old table keeps seeing a consistent (old) table.
  ::unlink(path.c_str());
  std::string ipath = indexPathFor(path);
  ::unlink(ipath.c_str());
  std::unique_ptr<Table> t(new Table());
  t->dbf_ = DbfFile::create(path, fields, !tags.empty());
  t->record_ = t->dbf_->blankRecord();
  t->original_ = t->record_;
  if (!tags.empty()) t->addTags(tags);
  return t;
}

void Table::rewind() {
  endBulk();
  unlockAll();
  selected_ = -1;
  cursor_.reset();
  cursorTag_ = -1;
  clearPosition(false);
  bof_ = false;
  eof_ = false;
}

uint32_t Table::recordCount() {
  if (pendingAppend_) return dbf_->recordCount() + 1;
  countStale_ = true;
  return freshCount();
}

uint32_t Table::freshCount() {
  if (countStale_) {
    dbf_->refresh();
    countStale_ = false;
  }
  return dbf_->recordCount();
}

void Table::loadTags() {
  tags_.clear();
  if (!cdx_) return;
  const auto& infos = cdx_->tags();
  for (size_t i = 0; i < infos.size(); ++i) {
    const auto& info = infos[i];
    Tag tag{TagDef{info.name, info.keyExpr, info.forExpr, info.unique, info.descending}, i,
            Expression::compile(info.keyExpr, dbf_->fields()), std::nullopt, info.keyLength};
    std::string forText = info.forExpr;
    while (!forText.empty() && forText.back() == ' ') forText.pop_back();
    if (!forText.empty()) tag.filter = Expression::compile(forText, dbf_->fields());
    if (info.keyType != tag.key.type()) cdx_->setKeyType(i, tag.key.type());
    tags_.push_back(std::move(tag));
  }
}

int Table::findTag(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Tag names hold at most 10 characters; a longer name asked for finds its first ten.
  if (name.size() > 10) name = name.substr(0, 10);
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (iequals(tags_[i].def.name, name)) return static_cast<int>(i);
  }
  return -1;
}

TagDef Table::tagDef(int tag) const {
  return tags_.at(static_cast<size_t>(tag)).def;
}
uint16_t Table::tagKeyLength(int tag) const {
  return tags_.at(static_cast<size_t>(tag)).keyLength;
}
Type Table::tagKeyType(int tag) const {
  return tags_.at(static_cast<size_t>(tag)).key.type();
}

void Table::selectTag(int tag) {
  if (tag < -1 || tag >= tagCount()) throw XbaseError("no such tag");
  if (tag != selected_) {
    selected_ = tag;
    cursor_.reset();
    cursorTag_ = -1;
  }
}

int Table::effectiveTag() const {
  if (selected_ >= 0) return selected_;
  return tags_.empty() ? -1 : 0;
}

std::string Table::Tag::keyOf(const RecordView& record) const {
  switch (key.type()) {
    case Type::Character: {
      std::string text;
      key.evaluateText(record, text);
      text.resize(keyLength, ' ');
      return text;
    }
    case Type::Numeric:
      return encodeNumberKey(key.evaluateNumber(record));
    case Type::Date:
      return encodeNumberKey(static_cast<double>(key.evaluateDate(record)));
    case Type::Logical:
      break;
  }
  return encodeKey(key.evaluate(record), keyLength);
}

std::optional<std::string> Table::keyFor(const Tag& tag) const {
  if (tag.filter && !tag.filter->evaluateLogical(*this)) return std::nullopt;
  return tag.keyOf(*this);
}

// Called before every positioning that starts afresh: what other programs wrote since becomes
// visible. The index is checked at once; the record count is read again only when needed.
void Table::refreshShared() {
  countStale_ = true;
  refreshIndex();
}

// A changed index may come with records changed by a program that does not keep the table's
// change counter (see dbf.h): the records read so far are read again.
void Table::refreshIndex() {
  // In a batch this handle holds the write lock: nobody else changed the index, and its own
  // pages wait for the end of the batch.
  if (!cdx_ || bulk_) return;
  if (cdx_->refresh()) dbf_->dropCache();
  cdxCounter_ = cdx_->changeCounter();
}

void Table::clearPosition(bool atEof) {
  flush();
  recno_ = 0;
  eof_ = atEof;
  bof_ = !atEof;
  record_ = dbf_->blankRecord();
  original_ = record_;
}

void Table::load(uint32_t recno) {
  if (cdx_ && cdx_->changeCounter() != cdxCounter_) {
    dbf_->dropCache();
    cdxCounter_ = cdx_->changeCounter();
  }
  record_.resize(dbf_->recordLength());
  dbf_->readRecord(recno, record_.data());
  original_ = record_;
  recno_ = recno;
  eof_ = false;
  bof_ = false;
  changed_ = false;
}

int Table::positionFromCursor() {
  if (!cursor_ || !cursor_->valid()) {
    clearPosition(true);
    return kEof;
  }
  uint32_t r = cursor_->recno();
  if (r < 1 || r > dbf_->recordCount()) {
    countStale_ = true;
    if (r < 1 || r > freshCount()) {
      throw XbaseError("the index of " + path() + " points past the end of the table");
    }
  }
  load(r);
  return kOk;
}

int Table::top() {
  return readConsistently([&] { return endImpl(true); });
}

int Table::bottom() {
  return readConsistently([&] { return endImpl(false); });
}

// The first (top) or last (bottom) record of the selected order.
int Table::endImpl(bool first) {
  flush();
  refreshShared();
  int tag = selected_;
  if (tag < 0) {
    if (freshCount() == 0) {
      clearPosition(true);
      return kEof;
    }
    load(first ? 1 : dbf_->recordCount());
    return kOk;
  }
  cursor_.emplace(cdx_->cursor(tags_[static_cast<size_t>(tag)].cdxTag));
  cursorTag_ = tag;
  // A descending order is the stored order walked from the end.
  bool fromStart = first != tags_[static_cast<size_t>(tag)].def.descending;
  bool ok = fromStart ? cursor_->first() : cursor_->last();
  if (!ok) {
    clearPosition(true);
    return kEof;
  }
  return positionFromCursor();
}

void Table::syncCursor() {
  // Puts the cursor back on the current record's entry after a change to the index.
  const Tag& tag = tags_[static_cast<size_t>(selected_)];
  if (!cursor_ || cursorTag_ != selected_) {
    cursor_.emplace(cdx_->cursor(tag.cdxTag));
    cursorTag_ = selected_;
  }
  auto key = keyFor(tag);
  if (key && cursor_->seekExact(*key, recno_)) return;
  // The current record is not in this order (its key fails the tag's filter): continue from
  // where its key would stand.
  cursor_->seek(key ? *key : std::string());
}

int Table::skip(long count) {
  return readConsistently([&] { return skipImpl(count); });
}

int Table::skipImpl(long count) {
  flush();
  if (recno_ == 0) {
    if (eof_ && count > 0) return kEof;
    if (bof_ && count < 0) return kBof;
    if (count == 0) return eof_ ? kEof : kBof;
  }
  if (selected_ < 0) {
    long target = static_cast<long>(recno_) + count;
    if (recno_ == 0) target = eof_ ? static_cast<long>(freshCount()) + 1 + count : count;
    if (target < 1) {
      if (freshCount() > 0) load(1);
      bof_ = true;
      return kBof;
    }
    if (target > static_cast<long>(dbf_->recordCount())) {
      // Past the end as last read: another program may have appended since.
      countStale_ = true;
      if (target > static_cast<long>(freshCount())) {
        clearPosition(true);
        return kEof;
      }
    }
    load(static_cast<uint32_t>(target));
    return kOk;
  }
  const Tag& tag = tags_[static_cast<size_t>(selected_)];
  if (!cursor_ || cursorTag_ != selected_ || !cursor_->valid() || cursor_->recno() != recno_) {
    refreshIndex();
    syncCursor();
  }
  bool forward = count >= 0;
  long steps = forward ? count : -count;
  if (tag.def.descending) forward = !forward;
  for (long i = 0; i < steps; ++i) {
    bool ok = forward ? cursor_->next() : cursor_->prev();
    if (!ok) {
      if ((count >= 0)) {
        clearPosition(true);
        return kEof;
      }
      // Before the first record: stay on the first one, as dBase does.
      bool again = tag.def.descending ? cursor_->last() : cursor_->first();
      if (again) positionFromCursor();
      bof_ = true;
      return kBof;
    }
  }
  return positionFromCursor();
}

int Table::go(uint32_t recno) {
  flush();
  if (recno > dbf_->recordCount()) countStale_ = true;
  if (recno < 1 || recno > freshCount()) {
    clearPosition(true);
    return kEof;
  }
  load(recno);
  cursor_.reset();
  cursorTag_ = -1;
  return kOk;
}

std::string Table::seekKey(const Tag& tag, std::string_view text) const {
  switch (tag.key.type()) {
    case Type::Character: {
      std::string k(text.substr(0, std::min<size_t>(text.size(), tag.keyLength)));
      return k;
    }
    case Type::Numeric:
      return encodeKey(Value::num(std::strtod(std::string(text).c_str(), nullptr)), tag.keyLength);
    case Type::Date:
      return encodeKey(Value::date(julianFromDtos(text)), tag.keyLength);
    case Type::Logical:
      return encodeKey(Value::boolean(truthText(text)), tag.keyLength);
  }
  return std::string(text);
}

std::string Table::seekKey(const Tag& tag, double value) const {
  switch (tag.key.type()) {
    case Type::Date:
      return encodeKey(Value::date(static_cast<int32_t>(value)), tag.keyLength);
    case Type::Character:
      return formatNumber(value, tag.keyLength, 0);
    case Type::Logical:
      return encodeKey(Value::boolean(value != 0), tag.keyLength);
    case Type::Numeric:
      break;
  }
  return encodeKey(Value::num(value), tag.keyLength);
}

int Table::seekEncoded(int tagIndex, const std::string& key, bool partial) {
  return readConsistently([&] { return seekEncodedImpl(tagIndex, key, partial); });
}

int Table::seekEncodedImpl(int tagIndex, const std::string& key, bool partial) {
  flush();
  refreshShared();
  const Tag& tag = tags_[static_cast<size_t>(tagIndex)];
  cursor_.emplace(cdx_->cursor(tag.cdxTag));
  cursorTag_ = tagIndex;
  auto prefixMatches = [&]() {
    std::string_view k = cursor_->key();
    if (partial) return k.substr(0, key.size()) == key;
    return k == key;
  };
  SeekResult r = cursor_->seek(key);
  if (!tag.def.descending) {
    if (r == SeekResult::Eof) {
      clearPosition(true);
      return kEof;
    }
    positionFromCursor();
    return r == SeekResult::Found && prefixMatches() ? kOk : kAfter;
  }
  // A descending order is walked from the end: the first record in that walk with the key is
  // the last one stored, and "after" is the next lower key.
  if (r == SeekResult::Found && prefixMatches()) {
    while (cursor_->next()) {
      if (!prefixMatches()) break;
    }
    if (cursor_->valid()) {
      cursor_->prev();
    } else {
      cursor_->last();
    }
    positionFromCursor();
    return kOk;
  }
  bool ok = r == SeekResult::Eof ? cursor_->last() : cursor_->prev();
  if (!ok) {
    clearPosition(true);
    return kEof;
  }
  positionFromCursor();
  return kAfter;
}

int Table::seek(std::string_view key) {
  int tag = effectiveTag();
  if (tag < 0) throw XbaseError("seek on " + path() + ", which has no index");
  const Tag& t = tags_[static_cast<size_t>(tag)];
  if (selected_ < 0) selected_ = tag;
  return seekEncoded(tag, seekKey(t, key), t.key.type() == Type::Character);
}

int Table::seekDouble(double key) {
  int tag = effectiveTag();
  if (tag < 0) throw XbaseError("seek on " + path() + ", which has no index");
  const Tag& t = tags_[static_cast<size_t>(tag)];
  if (selected_ < 0) selected_ = tag;
  return seekEncoded(tag, seekKey(t, key), false);
}

int Table::seekNext(std::string_view key) {
  int tag = effectiveTag();
  if (tag < 0) throw XbaseError("seek on " + path() + ", which has no index");
  const Tag& t = tags_[static_cast<size_t>(tag)];
  std::string k = seekKey(t, key);
  bool partial = t.key.type() == Type::Character;
  if (recno_ == 0 || cursorTag_ != tag || !cursor_ || !cursor_->valid()) {
    if (selected_ < 0) selected_ = tag;
    return seekEncoded(tag, k, partial);
  }
  auto current = keyFor(t);
  bool onKey = current && (partial ? current->substr(0, k.size()) == k : *current == k);
  if (!onKey) return seekEncoded(tag, k, partial);
  int r = skip(1);
  if (r != kOk) return kEof;
  auto next = keyFor(t);
  bool still = next && (partial ? next->substr(0, k.size()) == k : *next == k);
  return still ? kOk : kAfter;
}

int Table::seekNextDouble(double key) {
  int tag = effectiveTag();
  if (tag < 0) throw XbaseError("seek on " + path() + ", which has no index");
  const Tag& t = tags_[static_cast<size_t>(tag)];
  std::string k = seekKey(t, key);
  if (recno_ == 0 || cursorTag_ != tag || !cursor_ || !cursor_->valid()) {
    if (selected_ < 0) selected_ = tag;
    return seekEncoded(tag, k, false);
  }
  auto current = keyFor(t);
  if (!current || *current != k) return seekEncoded(tag, k, false);
  int r = skip(1);
  if (r != kOk) return kEof;
  auto next = keyFor(t);
  return next && *next == k ? kOk : kAfter;
}

std::string_view Table::rawField(size_t index) const {
  const auto& f = dbf_->fields()[index];
  return std::string_view(record_).substr(f.offset, f.length);
}

Value Table::fieldValue(int index) const {
  const auto& f = dbf_->fields().at(static_cast<size_t>(index));
  return decodeField(f, rawField(static_cast<size_t>(index)));
}

void Table::setFieldRaw(int index, std::string_view raw) {
  if (recno_ == 0) throw XbaseError("no current record in " + path());
  const auto& f = dbf_->fields().at(static_cast<size_t>(index));
  std::string v(raw.substr(0, f.length));
  v.resize(f.length, ' ');
  record_.replace(f.offset, f.length, v);
  changed_ = true;
}

void Table::setField(int index, const Value& v) {
  const auto& f = dbf_->fields().at(static_cast<size_t>(index));
  setFieldRaw(index, formatField(f, v));
}

bool Table::isDeleted() const {
  return !record_.empty() && record_[0] == '*';
}

void Table::markDeleted(bool deleted) {
  if (recno_ == 0) throw XbaseError("no current record in " + path());
  record_[0] = deleted ? '*' : ' ';
  changed_ = true;
}

void Table::beginWrite() {
  if (dbf_->readOnly()) throw XbaseError(path() + " is read-only");
  if (writeDepth_++ > 0) return;
  if (!dbf_->lockWrite(lockTimeoutMs_)) {
    writeDepth_ = 0;
    throw XbaseError("timed out waiting for another program to finish writing " + path());
  }
  try {
    dbf_->refresh();
    countStale_ = false;
    refreshIndex();
  } catch (...) {
    writeDepth_ = 0;
    dbf_->unlockWrite();
    throw;
  }
}

void Table::endWrite() {
  if (--writeDepth_ > 0) return;
  try {
    if (cdx_) cdx_->flush();
    if (dateDue_) dbf_->touchDate();
    dateDue_ = false;
  } catch (...) {
    dbf_->unlockWrite();
    throw;
  }
  dbf_->unlockWrite();
}

void Table::flush() {
  if (pendingAppend_) {
    pendingAppend_ = false;
    changed_ = false;
    try {
      uint32_t recno = dbf_->appendRecord(record_.data(), !bulk_);
      recno_ = recno;
      for (auto& tag : tags_) {
        auto key = keyFor(tag);
        if (key) cdx_->insertKey(tag.cdxTag, *key, recno);
      }
      original_ = record_;
    } catch (const std::exception& e) {
      endWrite();
      if (bulk_) throw XbaseError(abandonBulk(e.what()));
      throw;
    }
    endWrite();
    cursor_.reset();
    cursorTag_ = -1;
    return;
  }
  if (!changed_ || recno_ == 0) {
    changed_ = false;
    return;
  }
  changed_ = false;
  beginWrite();
  try {
    if (!tags_.empty()) {
      RunRecordView before(dbf_->fields(), original_, recno_);
      for (auto& tag : tags_) {
        std::optional<std::string> oldKey;
        if (!tag.filter || tag.filter->evaluateLogical(before)) {
          oldKey = tag.keyOf(before);
        }
        auto newKey = keyFor(tag);
        if (oldKey == newKey) continue;
        if (tag.def.unique) {
          updateUniqueKey(tag, oldKey, newKey);
          continue;
        }
        if (oldKey) cdx_->removeKey(tag.cdxTag, *oldKey, recno_);
        if (newKey) cdx_->insertKey(tag.cdxTag, *newKey, recno_);
      }
    }
    dbf_->writeRecord(recno_, record_.data());
    if (bulk_ && recno_ < bulkFirst_) bulkChangedOlder_ = true;
    dateDue_ = true;
    original_ = record_;
  } catch (const std::exception& e) {
    endWrite();
    if (bulk_) throw XbaseError(abandonBulk(e.what()));
    throw;
  }
  endWrite();
  cursor_.reset();
  cursorTag_ = -1;
}

// A unique tag holds the lowest record of each key. When the current record leaves a key, the
// next record with that key (if any) takes its place; when it takes a key held by a higher
// record, it replaces that record in the tag.
void Table::updateUniqueKey(const Tag& tag, const std::optional<std::string>& oldKey,
                            const std::optional<std::string>& newKey) {
  CdxFile::Cursor c = cdx_->cursor(tag.cdxTag);
  if (oldKey && c.seekExact(*oldKey, recno_)) {
    cdx_->removeKey(tag.cdxTag, *oldKey, recno_);
    const uint32_t count = dbf_->recordCount();
    std::string buf(dbf_->recordLength(), ' ');
    for (uint32_t r = 1; r <= count; ++r) {
      if (r == recno_) continue;
      dbf_->readRecord(r, buf.data());
      RunRecordView view(dbf_->fields(), buf, r);
      if (tag.filter && !tag.filter->evaluateLogical(view)) continue;
      if (tag.keyOf(view) == *oldKey) {
        cdx_->insertKey(tag.cdxTag, *oldKey, r);
        break;
      }
    }
  }
  if (newKey) {
    if (c.seek(*newKey) == SeekResult::Found && c.key() == *newKey) {
      uint32_t holder = c.recno();
      if (holder < recno_) return;
      cdx_->removeKey(tag.cdxTag, *newKey, holder);
    }
    cdx_->insertKey(tag.cdxTag, *newKey, recno_);
  }
}

void Table::appendRaw(std::string_view record) {
  appendBlank();
  std::string buf(record.substr(0, dbf_->recordLength()));
  buf.resize(dbf_->recordLength(), ' ');
  if (buf[0] != '*') buf[0] = ' ';
  record_ = std::move(buf);
  flush();
}

void Table::appendBlank() {
  flush();
  beginWrite();
  pendingAppend_ = true;
  recno_ = dbf_->recordCount() + 1;
  record_ = dbf_->blankRecord();
  original_ = record_;
  changed_ = true;
  eof_ = bof_ = false;
  cursor_.reset();
  cursorTag_ = -1;
}

void Table::buildTags(const std::vector<size_t>& which) {
  if (which.empty()) return;
  std::vector<std::vector<std::pair<std::string, uint32_t>>> entries(which.size());
  const uint32_t count = dbf_->recordCount();
  for (auto& e : entries) e.reserve(count);
  const uint32_t len = dbf_->recordLength();
  const uint32_t batch = std::max<uint32_t>(1, (1u << 16) / len);
  std::string buf;
  for (uint32_t first = 1; first <= count; first += batch) {
    uint32_t n = std::min(batch, count - first + 1);
    buf.resize(static_cast<size_t>(n) * len);
    for (uint32_t i = 0; i < n; ++i) dbf_->readRecord(first + i, buf.data() + i * len);
    for (uint32_t i = 0; i < n; ++i) {
      RunRecordView view(dbf_->fields(), std::string_view(buf).substr(i * len, len), first + i);
      for (size_t k = 0; k < which.size(); ++k) {
        const Tag& tag = tags_[which[k]];
        if (tag.filter && !tag.filter->evaluateLogical(view)) continue;
        entries[k].emplace_back(tag.keyOf(view), first + i);
      }
    }
  }
  for (size_t k = 0; k < which.size(); ++k) {
    cdx_->rebuildTag(tags_[which[k]].cdxTag, std::move(entries[k]));
  }
}

void Table::addTag(const TagDef& def) {
  addTags({def});
}

void Table::addTags(const std::vector<TagDef>& defs) {
  flush();
  std::vector<TagInfo> infos;
  for (const auto& def : defs) {
    if (def.name.empty() || def.name.size() > 10) {
      throw XbaseError("a tag name needs 1 to 10 characters: '" + def.name + "'");
    }
    Expression key = Expression::compile(def.keyExpr, dbf_->fields());
    if (!def.forExpr.empty()) {
      Expression filter = Expression::compile(def.forExpr, dbf_->fields());
      if (filter.type() != Type::Logical) {
        throw XbaseError("the FOR condition of tag " + def.name + " is not logical");
      }
    }
    int keyLength = key.length();
    if (key.type() != Type::Character) keyLength = key.type() == Type::Logical ? 1 : 8;
    if (keyLength < 1 || keyLength > 240) {
      throw XbaseError("the key of tag " + def.name + " is " + std::to_string(keyLength) +
                       " bytes long; 1 to 240 are allowed");
    }
    TagInfo info;
    info.name = asciiUpper(def.name);
    info.keyExpr = def.keyExpr;
    info.forExpr = def.forExpr;
    info.keyLength = static_cast<uint16_t>(keyLength);
    info.unique = def.unique;
    info.descending = def.descending;
    info.keyType = key.type();
    infos.push_back(std::move(info));
  }
  beginWrite();
  try {
    if (!cdx_) {
      std::string ipath = indexPathFor(dbf_->path());
      cdxFd_ = openIndexFd(ipath, false, true);
      cdx_ = CdxFile::create(cdxFd_, ipath);
      dbf_->setStructuralIndexFlag(true);
    }
    for (const auto& info : infos) cdx_->addTag(info, {});
    loadTags();
    std::vector<size_t> which;
    for (const auto& info : infos) which.push_back(static_cast<size_t>(findTag(info.name)));
    buildTags(which);
  } catch (...) {
    endWrite();
    throw;
  }
  endWrite();
  cursor_.reset();
  cursorTag_ = -1;
}

void Table::beginBulk() {
  flush();
  if (bulk_) return;
  bulkFailure_.clear();
  beginWrite();
  bulk_ = true;
  bulkFirst_ = dbf_->recordCount() + 1;
  bulkIndexWrites_ = cdx_ ? cdx_->writes() : 0;
  bulkChangedOlder_ = false;
  dbf_->holdAppends(true);
}

// The records, then the index pages, then the header that counts the records.
void Table::endBulk() {
  if (!bulk_) {
    if (bulkFailure_.empty()) return;
    std::string why = std::move(bulkFailure_);
    bulkFailure_.clear();
    throw XbaseError(why);
  }
  try {
    flush();
    dbf_->writeHeld();
    if (cdx_) cdx_->flush();
    dbf_->writeCount();
  } catch (const std::exception& e) {
    std::string why = bulk_ ? abandonBulk(e.what()) : bulkFailure_;
    bulkFailure_.clear();
    throw XbaseError(why);
  }
  bulk_ = false;
  dbf_->holdAppends(false);
  endWrite();
}

std::string Table::abandonBulk(const std::string& why) {
  bulk_ = false;
  pendingAppend_ = false;
  changed_ = false;
  const uint32_t kept = bulkFirst_ - 1;
  std::string problem =
      "the records appended to " + path() + " in this batch were not added: " + why;
  try {
    restoreIndex(kept);
  } catch (const std::exception& e) {
    problem += "; its index could not be put back (" + std::string(e.what()) +
               "): the table needs to be reindexed";
  }
  dbf_->abandonAppends(kept);
  dbf_->holdAppends(false);
  writeDepth_ = 0;
  dateDue_ = false;
  dbf_->unlockWrite();
  countStale_ = true;
  recno_ = 0;
  eof_ = true;
  bof_ = false;
  record_ = dbf_->blankRecord();
  original_ = record_;
  cursor_.reset();
  cursorTag_ = -1;
  bulkFailure_ = problem;
  return problem;
}

// Exact when the index was not written since the batch began and holds nothing else: it is read
// again. Otherwise (also to keep the keys of older records changed meanwhile) the batch's keys
// are taken out and the pages written.
void Table::restoreIndex(uint32_t kept) {
  if (!cdx_) return;
  if (!bulkChangedOlder_ && cdx_->writes() == bulkIndexWrites_) {
    cdx_->discard();
    return;
  }
  std::string buf(dbf_->recordLength(), ' ');
  for (uint32_t r = kept + 1; r <= dbf_->recordCount(); ++r) {
    dbf_->readRecord(r, buf.data());
    RunRecordView view(dbf_->fields(), buf, r);
    for (const auto& tag : tags_) {
      if (tag.filter && !tag.filter->evaluateLogical(view)) continue;
      cdx_->removeKey(tag.cdxTag, tag.keyOf(view), r);
    }
  }
  cdx_->flush();
}

std::vector<size_t> Table::allTags() const {
  std::vector<size_t> all(tags_.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

void Table::reindex() {
  flush();
  beginWrite();
  try {
    buildTags(allTags());
  } catch (...) {
    endWrite();
    throw;
  }
  endWrite();
  cursor_.reset();
  cursorTag_ = -1;
}

void Table::underFileLock(const char* verb, const std::function<void()>& work) {
  flush();
  if (!dbf_->lockFile(lockTimeoutMs_)) {
    throw XbaseError(std::string("cannot ") + verb + " " + path() +
                     ": another program is using it");
  }
  try {
    beginWrite();
    try {
      work();
    } catch (...) {
      endWrite();
      throw;
    }
    endWrite();
  } catch (...) {
    dbf_->unlockFile();
    throw;
  }
  dbf_->unlockFile();
}

void Table::zap() {
  underFileLock("empty", [this] {
    dbf_->truncate(0);
    buildTags(allTags());
  });
  clearPosition(true);
  cursor_.reset();
  cursorTag_ = -1;
}

bool Table::lockRecord(uint32_t recno) {
  locksHeld_ = true;
  return dbf_->lockRecord(recno, lockTimeoutMs_);
}
bool Table::lockFile() {
  locksHeld_ = true;
  return dbf_->lockFile(lockTimeoutMs_);
}
void Table::unlockAll() {
  flush();
  if (locksHeld_) {
    dbf_->unlockAll();
    locksHeld_ = false;
  }
}

Expression Table::compile(std::string_view text) const {
  return Expression::compile(text, dbf_->fields());
}

bool Table::matches(const Expression& e) const {
  return e.evaluateLogical(*this);
}

std::string Table::checkTag(const Tag& tag, std::vector<std::pair<std::string, uint32_t>> expected,
                            uint32_t count) {
  std::string problems;
  std::string structural = cdx_->check(tag.cdxTag);
  if (!structural.empty()) problems += "tag " + tag.def.name + ": " + structural + "\n";
  std::stable_sort(expected.begin(), expected.end());
  if (tag.def.unique) {
    std::vector<std::pair<std::string, uint32_t>> firsts;
    for (auto& e : expected) {
      if (firsts.empty() || firsts.back().first != e.first) firsts.push_back(e);
    }
    expected.swap(firsts);
  }
  std::vector<std::pair<std::string, uint32_t>> actual;
  auto c = cdx_->cursor(tag.cdxTag);
  for (bool ok = c.first(); ok; ok = c.next()) {
    actual.emplace_back(std::string(c.key()), c.recno());
    if (actual.size() > static_cast<size_t>(count) + 1) break;
  }
  if (actual != expected) {
    problems += "tag " + tag.def.name + ": holds " + std::to_string(actual.size()) +
                " keys, the table gives " + std::to_string(expected.size());
    size_t n = std::min(actual.size(), expected.size());
    for (size_t k = 0; k < n; ++k) {
      if (actual[k] != expected[k]) {
        problems += "; first difference at entry " + std::to_string(k + 1) + " (record " +
                    std::to_string(actual[k].second) + " in the index, " +
                    std::to_string(expected[k].second) + " expected)";
        break;
      }
    }
    problems += "\n";
  }
  return problems;
}

}  // namespace kv::xbase
