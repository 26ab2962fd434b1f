#pragma once
// A statement prepared once and run many times with fresh values, for the
// bulk writes of the timetable initialisation (one prepare, thousands of
// executions inside one transaction).

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "db/Database.h"

namespace corvel::detail {

class PreparedStatement {
public:
    PreparedStatement(const orv::db::Connection& cn, const QString& sql)
        : query_(QSqlDatabase::database(cn.connectionName(), false)), sql_(sql) {
        if (!query_.prepare(sql)) throw orv::db::DbError(query_.lastError().text() + QStringLiteral(" [") + sql + ']');
    }

    int run(const orv::db::Params& values) {
        for (int i = 0; i < static_cast<int>(values.size()); ++i) query_.bindValue(i, values[static_cast<size_t>(i)]);
        if (!query_.exec())
            throw orv::db::DbError(query_.lastError().text() + QStringLiteral(" [") + sql_.left(200) + ']');
        return query_.numRowsAffected();
    }

private:
    QSqlQuery query_;
    QString sql_;
};

}  // namespace corvel::detail
