// kelvora-cli password: changes an account's password. The old and the new password are read
// from standard input (two lines), never from the command line, where other users of the
// computer could read them in the process list.
#include <QTextStream>

#include "cli/cli.h"
#include "store/accounts.h"
#include "store/database.h"
#include "store/sql.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

int CliPassword(CliContext& ctx) {
    bool missing = false;
    const QString account = ctx.TakeOption(u"--account"_s, {}, &missing).trimmed();
    if (missing || account.isEmpty() || !ctx.args.isEmpty()) {
        ctx.err << "password: usage: password --account NAME   (old and new password on standard input, one "
                   "a line)"
                << Qt::endl;
        return kExitUsage;
    }
    QTextStream in(stdin);
    const QString oldPassword = in.readLine();
    const QString newPassword = in.readLine();
    if (oldPassword.isNull() || newPassword.isNull()) {
        ctx.err << "password: expected the old and the new password on standard input" << Qt::endl;
        return kExitUsage;
    }
    const auto id = store::QueryInt(
        ctx.db.Connection(),
        u"SELECT ZHID FROM ManageZH WHERE "_s + store::NameEquals(u"ZHM"_s) + u" ORDER BY ZHID"_s,
        {store::FoldName(account)});
    if (!id) {
        ctx.err << "password: " << u"对不起，此帐号不存在！"_s << Qt::endl;
        return kExitFailed;
    }
    store::SignInResult wait;
    switch (store::ChangePassword(ctx.db.Connection(), *id, oldPassword, newPassword, newPassword, &wait)) {
        case store::PasswordChange::Ok:
            ctx.out << u"密码修改成功！"_s << Qt::endl;
            return kExitOk;
        case store::PasswordChange::WrongOldPassword:
            ctx.err << "password: " << u"对不起，旧密码不正确！"_s << Qt::endl;
            return kExitFailed;
        case store::PasswordChange::MustWait:
            ctx.err << "password: " << store::SignInWaitMessage(wait) << Qt::endl;
            return kExitFailed;
        default:
            ctx.err << "password: " << u"数据库写入失败，密码没有修改。"_s << Qt::endl;
            return kExitFailed;
    }
}

}  // namespace kelvora::cli
