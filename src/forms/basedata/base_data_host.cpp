/*
 * Turns each base-data change into navigation-tree calls on the host and decides which changes
 * redraw the current view. A record's first value is the node text, and for a class the second
 * value is its grade, which names the parent node. Subject changes never touch the tree. For the
 * same node, AddTreeNode is given one level less than DeleteTreeNode and RenameTreeNode: a teacher
 * is added at 1 but deleted or renamed at 2, and a class is added at 2 but deleted or renamed at
 * 3.
 */
#include "forms/basedata/base_data_host.h"

#include "forms/shell/main_form.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// The branch captions come from the main form's UTF-16 constants and are converted on every call,
// so the texts here always match the tree the main form built.
QString ClassBranch() { return QString::fromUtf16(app::kClassBranchText); }
QString TeacherBranch() { return QString::fromUtf16(app::kTeacherBranchText); }
QString VenueBranch() { return QString::fromUtf16(app::kVenueBranchText); }

}  // namespace

void TreeAfterAdd(BaseDataHost& host, BaseKind kind, const Record& added) {
    const QString name = added.value(0);
    switch (kind) {
        case BaseKind::Teacher:
            host.AddTreeNode(1, name, TeacherBranch());
            break;
        case BaseKind::Venue:
            host.AddTreeNode(1, name, VenueBranch());
            break;
        case BaseKind::Grade:
            host.AddTreeNode(1, name, ClassBranch());
            break;
        case BaseKind::Class:
            // A class node sits under its grade node (the record's second value), which in turn
            // sits under the class branch, so the grade is passed as the parent and the branch as
            // the grandparent.
            host.AddTreeNode(2, name, added.value(1), ClassBranch());
            break;
        case BaseKind::Subject:
            break;
    }
}

void TreeAfterEdit(BaseDataHost& host, BaseKind kind, const Record& before, const Record& after) {
    const QString oldName = before.value(0), newName = after.value(0);
    // Only the first value counts as the name, so changing a note, a count or a keeper leaves the
    // tree alone.
    const bool renamed = oldName != newName;
    switch (kind) {
        case BaseKind::Teacher:
            if (renamed) host.RenameTreeNode(2, newName, oldName, TeacherBranch());
            break;
        case BaseKind::Venue:
            if (renamed) host.RenameTreeNode(2, newName, oldName, VenueBranch());
            break;
        case BaseKind::Grade:
            if (renamed) host.RenameTreeNode(2, newName, oldName, ClassBranch());
            break;
        case BaseKind::Class: {
            const QString oldGrade = before.value(1), newGrade = after.value(1);
            // The class is moved under its old name first, so the rename below can look it up
            // under the new grade. For example, "1班" in 高一 edited to "2班" in 高二 becomes: delete 1班
            // under 高一, add 1班 under 高二, then rename 1班 to 2班 under 高二.
            if (oldGrade != newGrade) {
                host.DeleteTreeNode(3, oldName, oldGrade, ClassBranch());
                host.AddTreeNode(2, oldName, newGrade, ClassBranch());
            }
            if (renamed) host.RenameTreeNode(3, newName, oldName, newGrade, ClassBranch());
            break;
        }
        case BaseKind::Subject:
            break;
    }
}

void TreeAfterDelete(BaseDataHost& host, BaseKind kind, const Record& deleted) {
    const QString name = deleted.value(0);
    switch (kind) {
        case BaseKind::Teacher:
            host.DeleteTreeNode(2, name, TeacherBranch());
            break;
        case BaseKind::Venue:
            host.DeleteTreeNode(2, name, VenueBranch());
            break;
        case BaseKind::Grade:
            host.DeleteTreeNode(2, name, ClassBranch());
            break;
        case BaseKind::Class:
            // The deleted record's grade names the parent under which the class node is looked up.
            host.DeleteTreeNode(3, name, deleted.value(1), ClassBranch());
            break;
        case BaseKind::Subject:
            break;
    }
}

// After an add, only teachers, venues and classes redraw the view; new grades and subjects do not.
bool RefreshesAfterAdd(BaseKind kind) {
    return kind == BaseKind::Teacher || kind == BaseKind::Venue || kind == BaseKind::Class;
}

// After an edit, every kind except grade redraws the view, including subjects, which have no tree
// node.
bool RefreshesAfterEdit(BaseKind kind) { return kind != BaseKind::Grade; }

}  // namespace kelvora::basedata
