// The PostgreSQL engine of the layer: its dialect, and what a program folder pointing at a server meets at
// start-up. The tests that need the server run against the test script's private cluster.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "db/db_engine.h"
#include "db/db_error.h"
#include "db/pg/pg_dialect.h"
#include "pg_test_server.h"
#include "sqlite_fixture.h"

namespace quorvia::db {
namespace {

TEST(PostgresDialect, ValuesIgnoreCaseAliasesKeepTheirLettersAndTheRestPassesThrough) {
  // A column compared with a value: both folded the same way, so the comparison stays byte by byte.
  EXPECT_EQ(
      pg::ToPostgres("SELECT change1 as CHANGE, sum(AREAHA) as AREA from DATA_AT where  N0CD = \"AT\""
                     " AND DLT = \"Say \"\"hi\"\" it's\" AND [N3]<>\"\" group by change1"),
      "SELECT change1 as \"CHANGE\", sum(AREAHA) as \"AREA\" from DATA_AT where  lower(N0CD COLLATE \"C\") = "
      "'at' AND lower(DLT COLLATE \"C\") = 'say \"hi\" it''s' AND lower(\"n3\" COLLATE \"C\")<>'' group by "
      "change1");
  // Any other place of a value, or a left side that is more than a column, keeps the value case-blind.
  for (const std::string left : {"\"AT\" = N0CD", "a || N0CD = \"AT\"", "x::text = \"AT\"", "N0CD >= \"AT\"",
                                 "upper(N0CD) = \"AT\"", "NULL = \"AT\""}) {
    EXPECT_NE(pg::ToPostgres(left).find("'AT' COLLATE public.quorvia_nocase"), std::string::npos) << left;
  }
  // Only names after AS at the outer level; a type in CAST, literals, comments and [names] are no aliases.
  EXPECT_EQ(pg::ToPostgres("SELECT CAST(x AS integer) AS n, 'as \"x\"' FROM [Data_AT] -- as \"y\"\n"),
            "SELECT CAST(x AS integer) AS \"n\", 'as \"x\"' FROM \"data_at\" -- as \"y\"\n");
  EXPECT_THROW(pg::ToPostgres("SELECT 1 WHERE a = \"open"), DbError);
}

// A program folder with a connection file, beside a small shared database on the test server.
class ServerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVIA_REQUIRE_TEST_SERVER();
    server = std::make_unique<testing::ServerDatabase>();
    server->Execute(
        std::string(pg::kCreateNoCaseCollation) +
        "; CREATE TABLE units_at (status text COLLATE public.quorvia_nocase, n1 text);"
        "  INSERT INTO units_at VALUES ('FINAL', 'AT1');"
        "  CREATE TABLE data_at (areaha double precision, n0cd text COLLATE public.quorvia_nocase);"
        "  INSERT INTO data_at VALUES (1.5, 'AT'), (2.25, 'at'), (4, 'BE');");
  }

  void WriteConnectionFile(const std::string& text) { std::ofstream(folder.File("MOSA_DB.pgconn")) << text; }
  std::unique_ptr<Database> Open() { return DBEngine::Instance().OpenDatabase(folder.File("MOSA_DB.mdb")); }

  DbError OpenError() {
    try {
      Open();
    } catch (const DbError& error) {
      return error;
    }
    return DbError(0, "opened");
  }

  // Nothing of any role's own: no schema besides the built-in ones, no view.
  std::string WrittenObjects() {
    return server->Query(
               "SELECT string_agg(nspname, ',') FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
               "AND nspname NOT IN ('public', 'information_schema')") +
           server->Query(
               "SELECT string_agg(viewname, ',') FROM pg_views WHERE schemaname NOT IN "
               "('pg_catalog', 'information_schema')");
  }

  testing::TempFolder folder;
  std::unique_ptr<testing::ServerDatabase> server;
};

TEST_F(ServerStartTest, AnAnalystReadsTheSharedTablesAndFindsValuesWhateverTheirCase) {
  const std::string role = server->AddRole("reader");
  WriteConnectionFile(server->Conninfo(role) + "\n");
  const auto database = Open();
  EXPECT_NE(database->Path().find("database " + server->Name() + " on server"), std::string::npos);
  EXPECT_EQ(database->ListTableDefs().Item("DATA_at").Field(1).Name, "n0cd");
  const auto rows = database->OpenRecordset("SELECT sum(AREAHA) as Area FROM Data_At WHERE N0CD = \"at\"");
  EXPECT_EQ(rows->FieldName(0), "Area");
  EXPECT_DOUBLE_EQ(rows->Value("AREA").ToDouble(), 3.75);
  EXPECT_THROW(database->OpenRecordset("DELETE FROM data_at RETURNING 1"), DbError);
  EXPECT_EQ(server->Query("SELECT count(*) FROM data_at"), "3");

  // Only the ASCII letters are folded, as in a file: the same comparisons give the same sums on both.
  server->Execute("INSERT INTO data_at VALUES (8, 'ÖT')");
  testing::ExecuteSql(folder.File("same.db"),
                      "CREATE TABLE data_at (areaha REAL, n0cd TEXT);"
                      "INSERT INTO data_at VALUES (1.5, 'AT'), (2.25, 'at'), (4, 'BE'), (8, 'ÖT');");
  Database file(folder.File("same.db"));
  for (const std::string value : {"aT", "ÖT", "Öt", "öT"}) {
    const std::string sql = "SELECT sum(AREAHA) as Area FROM DATA_AT WHERE N0CD = \"" + value + "\"";
    EXPECT_EQ(database->OpenRecordset(sql)->Value("Area").ToString(),
              file.OpenRecordset(sql)->Value("Area").ToString())
        << value;
  }
}

TEST_F(ServerStartTest, EachFailureAtStartUpNamesTheServerAndDatabaseAndWritesNothing) {
  const std::string analyst = server->AddRole("analyst");
  const std::string noRights = server->AddRole("stranger");
  server->Execute("REVOKE SELECT ON ALL TABLES IN SCHEMA public FROM " + noRights);
  const std::string liar = server->AddRole("liar");
  server->Execute("ALTER ROLE " + liar + " PASSWORD 'not the one in the password file'");
  const std::string noSchema = server->AddRole("homeless", false);
  server->Execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + noSchema);
  const std::string serverAndDatabase = "database " + server->Name() + " on server";
  const std::string before = WrittenObjects();

  struct Case {
    std::string conninfo;
    int number;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"host=/nonexistent/socket/folder dbname=" + server->Name() + " user=" + analyst, kServerUnreachable,
       "Cannot connect to the " + serverAndDatabase + " local socket /nonexistent/socket/folder"},
      {server->Conninfo(liar), kServerUnreachable, "password authentication failed"},
      {server->Conninfo(analyst) + " passfile=" + folder.File("none"), kServerUnreachable,
       "no password supplied"},
      {server->Conninfo(noRights), kServerSetup,
       "may not read the tables data_at, units_at in the " + serverAndDatabase},
      {server->Conninfo(noSchema), kServerSetup, "has no schema of its own in the " + serverAndDatabase},
  };
  for (const auto& c : cases) {
    WriteConnectionFile(c.conninfo);
    const DbError error = OpenError();
    EXPECT_EQ(error.Number(), c.number) << c.conninfo << ": " << error.Description();
    EXPECT_NE(error.Description().find(c.says), std::string::npos) << error.Description();
  }
  EXPECT_EQ(WrittenObjects(), before);
}

TEST_F(ServerStartTest, AConnectionFileWithAPasswordIsRefusedBeforeConnecting) {
  WriteConnectionFile("dbname=" + server->Name() + " user=x password=secret");
  DbError error = OpenError();
  EXPECT_EQ(error.Number(), kServerSetup);
  EXPECT_NE(error.Description().find("MOSA_DB.pgconn holds a password"), std::string::npos)
      << error.Description();
  WriteConnectionFile("postgresql://x:secret@localhost/" + server->Name());
  EXPECT_EQ(OpenError().Number(), kServerSetup);
  // No file: the SQLite file beside it.
  std::filesystem::remove(folder.File("MOSA_DB.pgconn"));
  EXPECT_NE(OpenError().Number(), kServerSetup);
}

TEST_F(ServerStartTest, StoredQueriesLiveInTheRolesOwnSchemaAndKeepTheProgramsText) {
  // A role allowed to create schemas gets its own with its first stored query.
  const std::string role = server->AddRole("newcomer", false);
  server->Execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role + "; GRANT CREATE ON DATABASE " +
                  server->Name() + " TO " + role);
  WriteConnectionFile(server->Conninfo(role));
  const auto database = Open();
  const std::string sql =
      "SELECT n0cd as CHANGE, sum(AREAHA) as AREA from DATA_AT where  N0CD = \"At\" group by n0cd";
  {
    Transaction transaction(*database);
    database->CreateQueryDef("FILTERED", sql);
    // Not committed: gone again, schema and all.
  }
  EXPECT_EQ(database->GetQueryDefs().Count(), 0);
  database->CreateQueryDef("FILTERED", sql);
  ASSERT_EQ(database->GetQueryDefs().Count(), 1);
  EXPECT_EQ(database->GetQueryDefs().Item(0).Name, "filtered");
  EXPECT_EQ(database->GetQueryDefs().Item(0).SQL, sql);
  EXPECT_EQ(server->Query("SELECT \"AREA\" FROM " + role + ".filtered"), "3.75");
  EXPECT_THROW(database->CreateQueryDef("BROKEN", "SELECT nothere FROM data_at"), DbError);
  database->GetQueryDefs().Delete("Filtered");
  EXPECT_EQ(server->Query("SELECT count(*) FROM pg_views WHERE schemaname = '" + role + "'"), "0");
}

TEST_F(ServerStartTest, SessionsRunWithoutParallelWorkersUnlessTheServerOrRoleSetsItsOwn) {
  EXPECT_EQ(server->Query("SHOW max_parallel_workers_per_gather"), "0");
  EXPECT_EQ(server->Query("SHOW random_page_cost"), "1.1");
  const std::string role = server->AddRole("tuned");
  server->Execute("ALTER ROLE " + role + " SET max_parallel_workers_per_gather = 3; ALTER ROLE " + role +
                  " SET random_page_cost = 1");
  pg::PgConnection tuned(server->Conninfo(role));
  EXPECT_EQ(tuned.QueryText("SHOW max_parallel_workers_per_gather"), "3");
  EXPECT_EQ(tuned.QueryText("SHOW random_page_cost"), "1");
}

// The window's Cancel on a server: a cancel request stops the slow statement, which reports itself as
// interrupted; the connection, on its next statement, works as before.
TEST_F(ServerStartTest, InterruptCancelsTheRunningStatementOnTheServer) {
  const std::string role = server->AddRole("cancelled");
  WriteConnectionFile(server->Conninfo(role) + "\n");
  const auto database = Open();
  auto running = std::async(std::launch::async, [&database] {
    try {
      database->OpenRecordset("SELECT pg_sleep(60) AS s");
      return DbError(0, "the sleep ended");
    } catch (const DbError& error) {
      return error;
    }
  });
  // A request that finds no statement running yet is ignored, so it is repeated until one lands.
  while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) database->Interrupt();
  const DbError error = running.get();
  EXPECT_TRUE(error.Interrupted()) << error.Number() << " " << error.Description();
  EXPECT_DOUBLE_EQ(database->OpenRecordset("SELECT sum(AREAHA) as a FROM data_at")->Value("a").ToDouble(),
                   7.75);
}

}  // namespace
}  // namespace quorvia::db
