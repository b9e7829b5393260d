#pragma once
// The rules that say which tree nodes follow a change of each kind:
//   teacher  node under "教师课表"; the view is redrawn after add, edit and delete
//   subject  no node; redrawn after edit and delete
//   venue    node under "场地课表"; redrawn after add, edit and delete
//   grade    node under "班级课表"; redrawn after delete only
//   class    node under its grade below "班级课表"; redrawn after add, edit and delete

#include <QString>

#include "forms/common/dialog_host.h"
#include "services/basedata/base_kinds.h"

namespace kelvora::basedata {

// The main window as the base-data dialogs see it (see forms/common/dialog_host.h).
using BaseDataHost = forms::DialogHost;
using forms::MainFormHost;

// Tree upkeep after a change of `kind`; records are the kind's values (see base_kinds.h).
void TreeAfterAdd(BaseDataHost& host, BaseKind kind, const Record& added);
// A class whose grade changed moves to the new grade's node; a changed name renames the node.
void TreeAfterEdit(BaseDataHost& host, BaseKind kind, const Record& before, const Record& after);
void TreeAfterDelete(BaseDataHost& host, BaseKind kind, const Record& deleted);
bool RefreshesAfterAdd(BaseKind kind);
bool RefreshesAfterEdit(BaseKind kind);

// The file dialogs (see forms/common/dialog_host.h).
using forms::ChooseOpenFile;
using forms::ChooseSaveFile;
using forms::FileChooser;
using forms::SetOpenFileChooser;
using forms::SetSaveFileChooser;

}  // namespace kelvora::basedata
