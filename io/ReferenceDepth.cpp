#include "io/ReferenceDepth.h"

#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <XSControl_WorkSession.hxx>

#include <QFile>
#include <QHash>

#include <algorithm>
#include <vector>

namespace tvk::io {
namespace {

constexpr qint64 kChunk = 1 << 20;
// Instance numbers of more digits than this are no numbers a file can hold.
constexpr int kMaxIdDigits = 18;

// What each instance refers to: those of instance i are second[first[i]]
// up to second[first[i + 1]].
using References = std::pair<std::vector<int>, std::vector<int>>;

// Reads the instances of a STEP file and what each refers to. The header,
// strings and comments are skipped; "#12 = …" starts instance 12, every other "#n" inside
// it is a reference.
class StepScanner {
 public:
  // Without strings, every quote is an ordinary character: a stray quote
  // then cannot hide the references after it, as it does from the reading
  // that honours strings while the kernel's parser, recovering from the
  // broken record, still follows them.
  explicit StepScanner(bool honourStrings) : honourStrings_(honourStrings) {}

  // Between the characters that change its state, the scanner only notes
  // the last character and the last one that is no blank: runs of those are
  // passed over in one go, which makes up most of a file's text.
  void feed(const QByteArray& chunk) {
    const char* at = chunk.constData();
    const char* const end = at + chunk.size();
    while (at < end) {
      if (inData_) {
        const char* const from = at;
        if (readingId_) {
          for (; at < end && *at >= '0' && *at <= '9'; ++at) {
            if (++digits_ <= kMaxIdDigits) id_ = id_ * 10 + (*at - '0');
          }
        } else if (pendingId_) {
          while (at < end && isBlank(*at)) ++at;
        } else if (inComment_) {
          while (at < end && *at != '/') ++at;
        } else if (inString_) {
          while (at < end && *at != '\'') ++at;
        } else {
          while (at < end && !stopsPlainRun(*at)) ++at;
          for (const char* c = at; c > from; --c) {
            if (!isBlank(c[-1])) {
              lastMark_ = c[-1];
              break;
            }
          }
        }
        if (at > from) previous_ = at[-1];
        if (at == end) break;
      }
      step(*at++);
    }
  }

  // Instances numbered densely in order of first mention.
  References finish() {
    endNumber(';');
    References refs;
    refs.first.assign(defined_.size() + 1, 0);
    for (const auto& [from, to] : edges_) ++refs.first[std::size_t(from) + 1];
    for (std::size_t i = 1; i < refs.first.size(); ++i) refs.first[i] += refs.first[i - 1];
    refs.second.resize(edges_.size());
    std::vector<int> next(refs.first.begin(), refs.first.end() - 1);
    for (const auto& [from, to] : edges_) refs.second[std::size_t(next[std::size_t(from)]++)] = to;
    edges_ = {};
    return refs;
  }

  // Whether every instance referred to is defined.
  bool allDefined() const {
    return std::all_of(defined_.begin(), defined_.end(), [](bool d) { return d; });
  }

 private:
  void step(char c) {
    // Instances live in the data section only. A damaged header (a stray
    // quote) must not put the string state out of step for the data; the
    // kernel's parser, too, starts afresh there.
    if (!inData_) {
      static constexpr char kData[] = "DATA;";
      dataMatched_ = c == kData[dataMatched_] ? dataMatched_ + 1 : (c == kData[0] ? 1 : 0);
      if (kData[dataMatched_] == '\0') inData_ = true;
      return;
    }
    if (inComment_) {
      if (previous_ == '*' && c == '/') inComment_ = false;
      previous_ = c;
      return;
    }
    if (inString_) {
      if (c == '\'') inString_ = false;
      previous_ = c;
      return;
    }
    if (readingId_) {
      if (c >= '0' && c <= '9') {
        if (++digits_ <= kMaxIdDigits) id_ = id_ * 10 + (c - '0');
        previous_ = c;
        return;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        previous_ = c;
        pendingId_ = true;
        readingId_ = false;
        return;
      }
      endNumber(c);
    } else if (pendingId_ && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      endNumber(c);
    }
    if (c == '\'' && honourStrings_) {
      inString_ = true;
    } else if (previous_ == '/' && c == '*') {
      inComment_ = true;
    } else if (c == '#') {
      readingId_ = true;
      id_ = 0;
      digits_ = 0;
      beforeHash_ = lastMark_;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') lastMark_ = c;
    previous_ = c;
  }

  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // A quote may open a string, '*' a comment after '/', '#' an instance.
  static bool stopsPlainRun(char c) { return c == '\'' || c == '*' || c == '#'; }

  // Without strings, only what stands where the syntax puts an instance
  // counts: a definition at the start of a record, a reference between the
  // separators of a parameter list. A "#12" inside a name is then ignored.
  bool inItsPlace(char c) const {
    if (honourStrings_) return true;
    if (c == '=') return beforeHash_ == ';' || beforeHash_ == '/' || beforeHash_ == 0;
    return (beforeHash_ == '(' || beforeHash_ == ',') && (c == ',' || c == ')');
  }

  // A number after '#' ended at c: a definition when c is '=', else a reference.
  void endNumber(char c) {
    if (!readingId_ && !pendingId_) return;
    readingId_ = false;
    pendingId_ = false;
    if (digits_ == 0 || !inItsPlace(c)) return;
    const int index = indexOf(id_);
    if (c == '=') {
      current_ = index;
      defined_[std::size_t(index)] = true;
    } else if (current_ >= 0) {
      edges_.emplace_back(current_, index);
    }
  }

  // Files number their instances densely from 1: a table by number serves
  // those, the hash the rest, so that a huge number cannot size the table
  // (it stays within twice the instances met so far).
  int indexOf(qint64 id) {
    if (id >= 0 && id >= qint64(byNumber_.size()) && id < 2 * qint64(defined_.size()) + kTableSlack)
      byNumber_.resize(std::size_t(std::max(id + 1, 2 * qint64(byNumber_.size()))), -1);
    int* slot = id >= 0 && id < qint64(byNumber_.size()) ? &byNumber_[std::size_t(id)] : nullptr;
    if (slot && *slot >= 0) return *slot;
    // Met before the table reached it, or beyond the table.
    const auto found = index_.constFind(id);
    if (found != index_.constEnd()) {
      if (slot) *slot = *found;
      return *found;
    }
    const int index = int(defined_.size());
    if (slot)
      *slot = index;
    else
      index_.insert(id, index);
    defined_.push_back(false);
    return index;
  }

  static constexpr qint64 kTableSlack = 4096;
  std::vector<int> byNumber_;
  QHash<qint64, int> index_;
  std::vector<std::pair<int, int>> edges_;  // referring instance, referred one
  std::vector<bool> defined_;
  int current_ = -1;
  qint64 id_ = 0;
  int digits_ = 0;
  bool readingId_ = false;
  bool pendingId_ = false;
  bool inString_ = false;
  bool inComment_ = false;
  bool inData_ = false;
  bool honourStrings_ = true;
  char lastMark_ = 0;    // the last character that is no blank
  char beforeHash_ = 0;  // lastMark_ when the current '#' came
  std::size_t dataMatched_ = 0;
  char previous_ = 0;
};

// The check over the instances 0 … count - 1, the references of instance i
// being the range refsOf(i).
template <typename RefsOf>
bool boundedFrom(std::size_t count, RefsOf refsOf) {
  constexpr int kUnseen = 0;
  constexpr int kOnPath = -1;
  // Per entity: unseen, on the current path, or the length of the longest
  // chain starting there.
  std::vector<int> height(count, kUnseen);
  struct Frame {
    int entity;
    std::size_t next = 0;
    int longest = 0;
  };
  std::vector<Frame> path;
  for (int root = 0; root < int(count); ++root) {
    if (height[std::size_t(root)] != kUnseen) continue;
    height[std::size_t(root)] = kOnPath;
    path.push_back({root});
    while (!path.empty()) {
      Frame& top = path.back();
      const auto [first, last] = refsOf(top.entity);
      if (top.next < std::size_t(last - first)) {
        const int child = first[top.next++];
        if (height[std::size_t(child)] == kOnPath) return false;
        if (height[std::size_t(child)] != kUnseen) {
          top.longest = std::max(top.longest, height[std::size_t(child)]);
          continue;
        }
        if (int(path.size()) >= kMaxReferenceDepth) return false;
        height[std::size_t(child)] = kOnPath;
        path.push_back({child});
        continue;
      }
      const int done = top.longest + 1;
      height[std::size_t(top.entity)] = done;
      path.pop_back();
      if (done > kMaxReferenceDepth) return false;
      if (!path.empty()) path.back().longest = std::max(path.back().longest, done);
    }
  }
  return true;
}

bool chainsBounded(const References& refs) {
  return boundedFrom(refs.first.size() - 1, [&](int i) {
    const int* const all = refs.second.data();
    return std::pair(all + refs.first[std::size_t(i)], all + refs.first[std::size_t(i) + 1]);
  });
}

}  // namespace

bool chainsBounded(const std::vector<std::vector<int>>& refs) {
  return boundedFrom(refs.size(), [&](int i) {
    const std::vector<int>& of = refs[std::size_t(i)];
    return std::pair(of.data(), of.data() + of.size());
  });
}

bool referencesBounded(const Interface_Graph& graph) {
  std::vector<std::vector<int>> refs(std::size_t(graph.Size()));
  for (int entity = 1; entity <= graph.Size(); ++entity) {
    for (Interface_EntityIterator it = graph.Shareds(graph.Entity(entity)); it.More(); it.Next()) {
      const int number = graph.EntityNumber(it.Value());
      if (number > 0) refs[std::size_t(entity - 1)].push_back(number - 1);
    }
  }
  return chainsBounded(refs);
}

bool sessionReferencesBounded(const Handle(XSControl_WorkSession) & session) {
  return !session->ComputeGraph() || referencesBounded(session->Graph());
}

StepReferences stepReferences(const QString& path, StepQuotes quotes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return StepReferences::Sound;
  StepScanner scanner(quotes == StepQuotes::OpenStrings);
  for (QByteArray chunk = file.read(kChunk); !chunk.isEmpty(); chunk = file.read(kChunk)) scanner.feed(chunk);
  if (!chainsBounded(scanner.finish())) return StepReferences::CyclicOrDeep;
  return scanner.allDefined() ? StepReferences::Sound : StepReferences::Dangling;
}

StepReferences worseOf(StepReferences a, StepReferences b) {
  if (a == StepReferences::CyclicOrDeep || b == StepReferences::CyclicOrDeep)
    return StepReferences::CyclicOrDeep;
  if (a == StepReferences::Dangling || b == StepReferences::Dangling) return StepReferences::Dangling;
  return StepReferences::Sound;
}

StepReferences stepReferences(const QString& path) {
  return worseOf(stepReferences(path, StepQuotes::OpenStrings), stepReferences(path, StepQuotes::Ordinary));
}

}  // namespace tvk::io
