// After every replay of the work file the screen it left is kept, with the
// record variables and where the replay stopped, counted from the first record.
// The editor alone adds to its work file, a whole record at a time through the
// append channel, and the channels count what they appended and when; so the
// next redraw may put the kept screen back and replay only the records after
// the stop, as long as
//  - the replay starts from the same screen: the same mode and soft-key line
//    (F1 and F3 redraw with the soft keys hidden, F2 and "p" with them shown,
//    so a screen is kept for each);
//  - the file is the same one (device and inode), exactly its kept length plus
//    what the editor appended, last written when the editor last wrote it;
//  - the stop starts a line (the bytes before it are CR LF, no quoted text was
//    left open) and the bytes just before it are still the kept ones.
// A replay that stopped at an "end" record or at a byte 0x1A draws nothing that
// comes later, so its kept screen is the whole picture until the file changes.
// A line-by-line copy into a new file (the work file made from the picture, the
// header rewrite) takes the kept screens along when the records came across
// unchanged, which their length shows. A take-back that cuts the work file
// keeps the screens whose stop lies before the cut. Any doubt replays every
// record, which is always right.
//
// A long replay also keeps checkpoints: the screen after every few thousand
// records near the end of the file, where a take-back cuts, so that the redraw
// after it replays from the last checkpoint before the cut rather than from the
// first record. Further back, over the whole file, it keeps a packed screen
// every few ten thousand records, so that take-backs however deep replay no
// more than that from the nearest one.
#include "editor/kept_screen.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/kept_screen_testing.h"
#include "picture/renderer.h"
#include "services/screen.h"

namespace pxm {
namespace {

// Enough of the last record or two to notice a file rewritten under the stop.
constexpr std::size_t kTailBytes = 64;
constexpr std::string_view kLineEnd = "\r\n";

struct KeptScreen {
  bool valid = false;
  ScreenCopy screen;
  RecordVariables record;
  // The work file as last known: device, inode, length and time.
  FileIdentity file;
  long long appendedMark = 0;   // AppendedTo(file).bytes at that time
  long long recordsLength = 0;  // the file's length from the first record on
  long long recordsStart = -1;  // offset of the first record; -1 until known
  long long stop = 0;           // where the replay stopped, from the first record
  int stopLine = 0;             // lines from the first record to the stop
  bool ended = false;           // stopped for good: "end" or a byte 0x1A
  std::string tail;             // the record bytes just before the stop
  unsigned long long lastUse = 0;
};

// Records between checkpoints, and how many are kept: a redraw after a
// take-back replays at most about kCheckpointRecords records as long as it cuts
// no deeper than kCheckpoints of them. Each is a whole screen, so until the
// session takes a record back only the two nearest the end are kept. Only
// replays with the soft keys shown keep them: a take-back redraws as F2 does,
// and the checkpoints of the help's and the menu's redraws would only push
// those out.
constexpr long long kCheckpointRecords = 1024;
constexpr std::size_t kCheckpoints = 16;
// Records between the packed checkpoints over the whole file: their replay
// takes a few milliseconds.
constexpr long long kSparseRecords = 32768;

CheckpointSpacing& Spacing() {
  static CheckpointSpacing spacing{kCheckpointRecords, kSparseRecords};
  return spacing;
}
constexpr std::size_t kCheckpointsBeforeTakeBacks = 2;

struct KeptScreens {
  std::array<KeptScreen, 2> screens;
  std::array<KeptScreen, kCheckpoints> checkpoints;
  // In the order of their stops.
  std::vector<KeptScreen> sparse;
  std::size_t checkpointsUsed = kCheckpointsBeforeTakeBacks;
  unsigned long long uses = 0;
};

KeptScreens& Kept() {
  static KeptScreens kept;
  return kept;
}

template <typename Visit>
void ForEachKept(Visit visit) {
  for (KeptScreen& kept : Kept().screens) visit(kept);
  for (KeptScreen& kept : Kept().checkpoints) visit(kept);
  for (KeptScreen& kept : Kept().sparse) visit(kept);
}

// True when the file is the kept one with nothing added but the editor's records.
bool OnlyOwnAdditions(const KeptScreen& kept, const FileIdentity& now, long long recordsStart) {
  if (!now.SameFile(kept.file)) return false;
  if (kept.recordsStart >= 0 && kept.recordsStart != recordsStart) return false;
  const Appended appended = AppendedTo(now);
  const long long added = appended.bytes - kept.appendedMark;
  const long long lastWritten = added == 0 ? kept.file.modifiedNs : appended.modifiedNs;
  return now.size - recordsStart == kept.recordsLength + added && now.modifiedNs == lastWritten;
}

// The bytes of the channel before the stop: the kept tail, and CR LF where reading goes on.
bool StopStillFits(const KeptScreen& kept, long long recordsStart, int channel = 1) {
  const std::string before =
      ChannelBytesBefore(channel, recordsStart + kept.stop, std::max(kept.tail.size(), kLineEnd.size()));
  if (!before.ends_with(kept.tail)) return false;
  return kept.ended || before.ends_with(kLineEnd);
}

bool SameStart(const KeptScreen& kept) {
  return kept.valid && kept.screen.Mode() == CurrentScreenMode() && kept.screen.SameStartNow();
}

// Of the screens the file still fits, the one that leaves the fewest records to replay.
KeptScreen* UsableScreen(const FileIdentity& now, long long recordsStart) {
  KeptScreen* best = nullptr;
  auto later = [](const KeptScreen& a, const KeptScreen& b) { return a.ended != b.ended ? a.ended : a.stop > b.stop; };
  ForEachKept([&](KeptScreen& kept) {
    if (!SameStart(kept) || (best != nullptr && !later(kept, *best))) return;
    if (OnlyOwnAdditions(kept, now, recordsStart) && StopStillFits(kept, recordsStart)) best = &kept;
  });
  return best;
}

// The slot a new screen goes to: the one kept for the same start, else the
// one used longest ago.
KeptScreen& SlotForNewScreen() {
  auto& screens = Kept().screens;
  for (KeptScreen& kept : screens) {
    if (SameStart(kept)) return kept;
  }
  // An empty slot counts as used longest ago.
  auto used = [](const KeptScreen& kept) { return kept.valid ? kept.lastUse : 0; };
  return *std::min_element(screens.begin(), screens.end(),
                           [&used](const KeptScreen& a, const KeptScreen& b) { return used(a) < used(b); });
}

void NoteFile(KeptScreen& kept, const FileIdentity& file, long long recordsStart) {
  kept.file = file;
  kept.appendedMark = AppendedTo(file).bytes;
  kept.recordsLength = file.size - recordsStart;
  kept.recordsStart = recordsStart;
  kept.lastUse = ++Kept().uses;
}

// Written by someone while it was read: nothing about it is sure.
bool ChangedWhileRead(const FileIdentity& file) {
  const FileIdentity after = ChannelFileIdentity(1);
  return !after.SameFile(file) || after.size != file.size || after.modifiedNs != file.modifiedNs;
}

// Keeps the screen as the replay has left it at stop, if reading can go on from there.
void KeepScreenAt(KeptScreen& kept, const FileIdentity& file, long long recordsStart, int firstLine, long long stop,
                  bool ended) {
  const std::size_t tailLength = std::min(kTailBytes, static_cast<std::size_t>(stop - recordsStart));
  const std::string before = ChannelBytesBefore(1, stop, std::max(tailLength, kLineEnd.size()));
  if (!ended && !before.ends_with(kLineEnd)) return;
  kept.tail.assign(before, before.size() - std::min(tailLength, before.size()));
  kept.screen.Take();
  kept.record = editor.record;
  kept.stop = stop - recordsStart;
  kept.stopLine = ChannelLine(1) - firstLine;
  kept.ended = ended;
  NoteFile(kept, file, recordsStart);
  kept.valid = true;
}

// Keeps what the replay just left on the screen, if where it stopped can be
// gone on from.
void KeepReplayed(KeptScreen& kept, const FileIdentity& file, long long recordsStart, int firstLine, bool ended) {
  kept.valid = false;
  const long long stop = ChannelOffset(1);
  if (ChangedWhileRead(file)) return;
  if (!ended && stop != file.size) {
    // Only a byte 0x1A ends the reading before the end of the file; nothing
    // after it is ever read.
    if (ChannelBytesBefore(1, stop + 1, 1) != "\x1A") return;
    ended = true;
  }
  if (!ended && QuoteOpenAtEnd(1)) return;
  KeepScreenAt(kept, file, recordsStart, firstLine, stop, ended);
}

// A checkpoint at the replay's position replaces those it passes (they were
// kept for an older replay of the same start), or else a free slot, the one of
// the same start furthest back, or the one furthest back.
void KeepCheckpoint(const FileIdentity& file, long long recordsStart, int firstLine) {
  const long long stop = ChannelOffset(1);
  if (ChangedWhileRead(file)) return;
  const std::span<KeptScreen> checkpoints(Kept().checkpoints.data(), Kept().checkpointsUsed);
  for (KeptScreen& kept : checkpoints) {
    if (SameStart(kept) && kept.stop >= stop - recordsStart) kept.valid = false;
  }
  auto rank = [](const KeptScreen& kept) { return kept.valid ? (SameStart(kept) ? 1 : 2) : 0; };
  KeptScreen* slot = &checkpoints[0];
  for (KeptScreen& kept : checkpoints) {
    if (rank(kept) < rank(*slot) || (rank(kept) == rank(*slot) && kept.stop < slot->stop)) slot = &kept;
  }
  slot->valid = false;
  KeepScreenAt(*slot, file, recordsStart, firstLine, stop, false);
}

// The packed checkpoints of this start past the replay's position were kept
// for an older replay, or lie where the file no longer fits them: they go, and
// the replay keeps new ones as it passes.
void DropSparseFrom(long long stop) {
  std::vector<KeptScreen>& sparse = Kept().sparse;
  std::erase_if(sparse,
                [stop](const KeptScreen& kept) { return !kept.valid || (SameStart(kept) && kept.stop > stop); });
}

void KeepSparseCheckpoint(const FileIdentity& file, long long recordsStart, int firstLine) {
  if (ChangedWhileRead(file)) return;
  KeptScreen kept;
  KeepScreenAt(kept, file, recordsStart, firstLine, ChannelOffset(1), false);
  if (!kept.valid) return;
  kept.screen.Pack();
  Kept().sparse.push_back(std::move(kept));
}

// Replays channel 1 to its end, keeping checkpoints on the way: packed ones at
// every kSparseRecords records, and whole ones once the end is near, the
// records left estimated from the bytes per record so far. True when it
// stopped at an "end" record.
bool ReplayWithCheckpoints(const FileIdentity& file, long long recordsStart, int firstLine) {
  const long long from = ChannelOffset(1);
  const bool keepsCheckpoints = SoftKeysShown();
  if (keepsCheckpoints) DropSparseFrom(from - recordsStart);
  const CheckpointSpacing spacing = Spacing();
  long long replayed = 0;
  for (;;) {
    const ReplayStop stop = RenderRecordsFor(1, editor.record, spacing.near);
    if (stop != ReplayStop::CountReached) return stop == ReplayStop::EndRecord;
    replayed += spacing.near;
    if (!keepsCheckpoints) continue;
    if (replayed % spacing.far == 0) KeepSparseCheckpoint(file, recordsStart, firstLine);
    const long long at = ChannelOffset(1);
    const double recordsLeft = static_cast<double>(file.size - at) * static_cast<double>(replayed) /
                               static_cast<double>(std::max(1LL, at - from));
    if (recordsLeft <= static_cast<double>(spacing.near * static_cast<long long>(Kept().checkpointsUsed))) {
      KeepCheckpoint(file, recordsStart, firstLine);
    }
  }
}

}  // namespace

void ReplayFromKeptScreen() {
  const FileIdentity file = ChannelFileIdentity(1);
  const long long recordsStart = ChannelOffset(1);
  const int firstLine = ChannelLine(1);
  if (KeptScreen* kept = UsableScreen(file, recordsStart)) {
    kept->screen.PutBack();
    editor.record = kept->record;
    if (kept->ended) {
      // Nothing more is drawn; only what was appended since is noted.
      NoteFile(*kept, file, recordsStart);
      return;
    }
    SeekChannel(1, recordsStart + kept->stop, firstLine + kept->stopLine);
  }
  const bool ended = ReplayWithCheckpoints(file, recordsStart, firstLine);
  // The screen at the end goes to the start's own slot, never over a checkpoint.
  KeepReplayed(SlotForNewScreen(), file, recordsStart, firstLine, ended);
}

void KeepScreensAcrossCopy(const RecordsCopy& copy) {
  ForEachKept([&copy](KeptScreen& kept) {
    if (!kept.valid) return;
    const long long recordsStart = copy.recordsStart >= 0 ? copy.recordsStart : kept.recordsStart;
    const bool readWhole =
        !kept.ended && kept.stop == kept.recordsLength && AppendedTo(copy.from).bytes == kept.appendedMark;
    // Lines are copied as they are read, ending in CR LF: the records of a file
    // without a byte 0x1A come out as long as they went in only when they are
    // the same. The next replay compares the new records' length with the old.
    if (recordsStart < 0 || !(copy.wholeFileCopied || readWhole) || !OnlyOwnAdditions(kept, copy.from, recordsStart)) {
      kept.valid = false;
      return;
    }
    kept.file = copy.to;
    kept.appendedMark = AppendedTo(copy.to).bytes;
    kept.recordsLength = copy.from.size - recordsStart;
    kept.recordsStart = -1;
  });
}

void KeepScreensAcrossCut(const RecordsCut& cut) {
  ForEachKept([&cut](KeptScreen& kept) {
    if (!kept.valid) return;
    // A screen that replayed part of what went is wrong now; the others show
    // records that are all still there.
    if (!OnlyOwnAdditions(kept, cut.before, cut.recordsStart) || cut.recordsStart + kept.stop > cut.at) {
      kept.valid = false;
      return;
    }
    kept.file = cut.after;
    kept.appendedMark = AppendedTo(cut.after).bytes;
    kept.recordsLength = cut.after.size - cut.recordsStart;
    kept.recordsStart = cut.recordsStart;
  });
}

long long KeptRecordStartBefore(int channel, long long recordsStart, long long offset) {
  const FileIdentity file = ChannelFileIdentity(channel);
  long long found = recordsStart;
  ForEachKept([&](KeptScreen& kept) {
    // A replay ended by a byte 0x1A stopped inside a line.
    if (!kept.valid || kept.ended) return;
    const long long stop = recordsStart + kept.stop;
    if (stop >= offset || stop <= found) return;
    if (OnlyOwnAdditions(kept, file, recordsStart) && StopStillFits(kept, recordsStart, channel)) found = stop;
  });
  return found;
}

void UseCheckpointSpacing(const CheckpointSpacing& spacing) { Spacing() = spacing; }

void KeepCheckpointsForTakeBacks() { Kept().checkpointsUsed = kCheckpoints; }

void ForgetKeptScreens() {
  ForEachKept([](KeptScreen& kept) { kept.valid = false; });
  Kept().sparse.clear();
}

std::size_t KeptScreenBytes() {
  std::size_t bytes = 0;
  ForEachKept([&bytes](const KeptScreen& kept) {
    if (kept.valid) bytes += kept.screen.PixelBytes();
  });
  return bytes;
}

}  // namespace pxm
