# SPDX-License-Identifier: GPL-2.0-or-later
# Data flows one way in each program: every include points to a lower layer.
set -euo pipefail
cd "$ROOT"
python3 tools/check-layers
