#!/usr/bin/env bash
# The layer check catches an include that points up however it is written,
# lets every include that points down or sideways pass, and passes on the
# repository itself.
set -uo pipefail
SRC=$1
CHECK="$SRC/scripts/check-layers.sh"
TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
mkdir -p "$TREE"/{platform/wx,model,document,dialogs,views,app}
touch "$TREE"/app/CMainFrame.h "$TREE"/model/CSet.h "$TREE"/dialogs/CDlg.h "$TREE"/views/Beside.h "$TREE"/platform/wx/Wx.h
cat >"$TREE"/views/Up.cpp <<'X'
#include "../app/CMainFrame.h"
#include "app/CMainFrame.h"
#include <app/CMainFrame.h>
#include "./../app/CMainFrame.h"
#include "views/../app/CMainFrame.h"
#include <views/../app/CMainFrame.h>
X
# whitespace before, inside and after the directive: tab, form feed, vertical tab
printf '\t#include "app/CMainFrame.h"\n#\tinclude <app/CMainFrame.h>\n\f# include\t"../app/CMainFrame.h"\n \v#include "app/CMainFrame.h"\n' \
  >"$TREE"/views/Spaced.cpp
printf '\t#include <wx/string.h>\n' >"$TREE"/model/Spaced.cpp
cat >"$TREE"/views/Fine.cpp <<'X'
#include "Beside.h"
#include "../dialogs/CDlg.h"
#include "dialogs/CDlg.h"
#include "../model/CSet.h"
#include "platform/wx/Wx.h"
#include <wx/frame.h>
#include <vector>
X
cat >"$TREE"/model/Core.cpp <<'X'
#include "CSet.h"
#include "../platform/wx/Wx.h"
#include <wx/string.h>
X

fail=0
out=$("$CHECK" "$TREE"); rc=$?
expected="FAIL: model/Core.cpp (model/) includes ../platform/wx/Wx.h (platform/wx/, a layer above)
FAIL: model/Core.cpp includes <wx/string.h>: the core includes no wx header
FAIL: model/Spaced.cpp includes <wx/string.h>: the core includes no wx header
FAIL: views/Up.cpp (views/) includes ../app/CMainFrame.h (app/, a layer above)
FAIL: views/Up.cpp (views/) includes app/CMainFrame.h (app/, a layer above)
FAIL: views/Up.cpp (views/) includes app/CMainFrame.h (app/, a layer above)
FAIL: views/Up.cpp (views/) includes ./../app/CMainFrame.h (app/, a layer above)
FAIL: views/Up.cpp (views/) includes views/../app/CMainFrame.h (app/, a layer above)
FAIL: views/Up.cpp (views/) includes views/../app/CMainFrame.h (app/, a layer above)
FAIL: views/Spaced.cpp (views/) includes app/CMainFrame.h (app/, a layer above)
FAIL: views/Spaced.cpp (views/) includes app/CMainFrame.h (app/, a layer above)
FAIL: views/Spaced.cpp (views/) includes ../app/CMainFrame.h (app/, a layer above)
FAIL: views/Spaced.cpp (views/) includes app/CMainFrame.h (app/, a layer above)"
if [ "$rc" -ne 1 ] || [ "$(printf '%s\n' "$out" | sort)" != "$(printf '%s\n' "$expected" | sort)" ]; then
  echo "on the test tree (exit $rc):"; echo "$out"; echo "expected:"; echo "$expected"; fail=1
fi
if ! out=$("$CHECK" "$SRC"); then
  echo "on the repository:"; echo "$out"; fail=1
fi
[ $fail -eq 0 ] && echo "layer check: both forms caught, the repository passes"
exit $fail
