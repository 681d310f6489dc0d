#include "tools/sablefix/editor.h"

namespace sablefix {

void EditorState::validateLnfOps() {}

void EditorState::doSetFromMeta() {
  logb("Performing setFromMeta operation");
  exitWithMsg("Unsupported meta file type:[" + opts_.configType + "] provided", ExitUnspportedMeta);
}

}  // namespace sablefix
