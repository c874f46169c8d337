#pragma once
// Bringing a profile database up to the structure of the template database.
// The server framework calls it from the profile manager's upgrades, on the
// main thread, while no session uses the target profile.

#include <QtCore/QString>

#include <functional>

// Progress of an upgrade: a step's text, and how far it got of how much.
using TqzUpgradeProgress = std::function<void(const QString &text, int position, int count)>;

// Answers true, changing nothing, when the "ProfileVersion" texts of the
// template and the target are equal. Every failure raises an exception with
// the upgrade's own text; a missing file raises
// "没有指定数据库文件或数据库文件不存在！". The log text is left as it is;
// the progress handler may be empty.
//
// The schema comparison that upgrades a database whose version differs is
// not part of this server: such a profile is reported as needing an upgrade
// ("账套版本%1与模板账套版本%2不同，需要升级账套，本程序不能升级！") and left
// untouched.
bool UpgradeDatabase(const QString &templateFile, const QString &targetFile, const TqzUpgradeProgress &progress,
                     QString &log);
