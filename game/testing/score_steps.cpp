#include "game/testing/score_steps.h"

namespace game::testing {

bool AddWin(const ScorePaths& paths, std::string_view winner, int fameWins,
            const FileAccess& files) {
  bool reached = false;
  WithLockedFile(files, paths.scoreFile, OpenMode::kMayCreate, [&](LockedFile& f) {
    const std::string after = ScoresAfterWin(f.ReadAll(), winner, fameWins, reached);
    // The period ends here, under the lock: a win that another node adds from
    // now on opens a new file and counts in the next period.
    if (reached) {
      f.Delete();
    } else {
      f.ReplaceAll(after);
    }
  });
  return reached;
}

void EnterHallOfFame(const ScorePaths& paths, std::string_view winner, std::string_view today,
                     const FileAccess& files) {
  // The score file went with the winning AddWin. Deleting it again here would
  // throw away wins that other nodes have already added to the new period.
  for (const std::string* p : {&paths.winsAnsi, &paths.winsAscii, &paths.oneAns, &paths.fameAnsi,
                               &paths.fameAscii, &paths.twoAns}) {
    if (!p->empty()) files.calls.Unlink(p->c_str());
  }
  // Readers take no lock, so the file is replaced whole. Writers still lock the
  // old file among themselves, so two quick resets cannot drop each other's entry
  // (the lock follows the path: a writer that waited finds the new file).
  WithLockedFile(files, paths.fameFile, OpenMode::kMayCreate,
                 [&](LockedFile& f) { f.ReplaceAll(FameAfterEntry(f.ReadAll(), winner, today)); });
}

}  // namespace game::testing
