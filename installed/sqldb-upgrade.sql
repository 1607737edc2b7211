-- Upgrade steps of the main database, for both engines, with the placeholders of sqldb.db.
-- A line "VERSION n" alone starts the statements that bring a database of version n - 1 to
-- version n; statements are separated by lines that hold only "GO". A statement that begins
-- with "[ServerOnly]" runs on the server only. The program runs all the
-- steps a database needs in one transaction and then records the new version in "数据库版本表".
-- Version 1 is the first creation script; the current one is the last version below.
VERSION 2
GO
-- Node ids are unique.
CREATE UNIQUE INDEX "ux_组织机构信息表_本ID" ON "组织机构信息表" ("本ID")
GO
-- The named option lists get an identity column that keeps their order.
CREATE TABLE "档案所在选项表_升级" (
    "ID" [IDENTITY],
    "档案所在" TEXT
)
GO
INSERT INTO "档案所在选项表_升级" ("档案所在") SELECT "档案所在" FROM "档案所在选项表"
GO
DROP TABLE "档案所在选项表"
GO
ALTER TABLE "档案所在选项表_升级" RENAME TO "档案所在选项表"
GO
CREATE TABLE "会员考评项目表_升级" (
    "ID" [IDENTITY],
    "考评项目" TEXT
)
GO
INSERT INTO "会员考评项目表_升级" ("考评项目") SELECT "考评项目" FROM "会员考评项目表"
GO
DROP TABLE "会员考评项目表"
GO
ALTER TABLE "会员考评项目表_升级" RENAME TO "会员考评项目表"
GO
CREATE TABLE "考察类别表_升级" (
    "ID" [IDENTITY],
    "考察类别" TEXT
)
GO
INSERT INTO "考察类别表_升级" ("考察类别") SELECT "考察类别" FROM "考察类别表"
GO
DROP TABLE "考察类别表"
GO
ALTER TABLE "考察类别表_升级" RENAME TO "考察类别表"
GO
VERSION 3
GO
-- One payment per member and month.
CREATE UNIQUE INDEX "ux_收费明细表_人员编号_缴费年月" ON "收费明细表" ("人员编号", "缴费年月")
GO
VERSION 4
GO
-- The numbers of members purged from the recycle bin.
CREATE TABLE "已删除会员编号表" (
    "会员编号" TEXT NOT NULL UNIQUE,
    "删除时间" [DATETIME],
    "操作员" TEXT
)
GO
VERSION 5
GO
CREATE INDEX "ix_会员信息表_管理人" ON "会员信息表" ("管理人")
GO
VERSION 6
GO
-- Numbers compare by their bytes on the server, whatever collation the database was made with.
[ServerOnly]ALTER TABLE "会员信息表" ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员简历表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员任职记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "家庭成员表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "考勤记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "培训记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "违纪记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员奖惩记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员考评记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员慰问记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员考察记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "帮扶记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "被谈话记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员政审对象信息表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员转出记录表" ALTER COLUMN "记录编号" TYPE TEXT [ByteOrder], ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "收费登记表" ALTER COLUMN "总账编号" TYPE TEXT [ByteOrder], ALTER COLUMN "人员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "收费明细表" ALTER COLUMN "总账编号" TYPE TEXT [ByteOrder], ALTER COLUMN "人员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会费预交信息表" ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "会员缴费记录表" ALTER COLUMN "缴费编号" TYPE TEXT [ByteOrder], ALTER COLUMN "缴费会员" TYPE TEXT [ByteOrder]
GO
[ServerOnly]ALTER TABLE "已删除会员编号表" ALTER COLUMN "会员编号" TYPE TEXT [ByteOrder]
GO
-- Room on each page of the member rows, so that bulk changes keep updated rows on their page
-- (pages written from now on).
[ServerOnly] ALTER TABLE "会员信息表" SET (fillfactor = 70)
GO
VERSION 7
GO
-- Record numbers by length, then text: the longest, then greatest number of a stem is one seek
-- per length.
CREATE INDEX "ix_会员简历表_记录编号长度" ON "会员简历表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员任职记录表_记录编号长度" ON "会员任职记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_家庭成员表_记录编号长度" ON "家庭成员表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_考勤记录表_记录编号长度" ON "考勤记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_培训记录表_记录编号长度" ON "培训记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_违纪记录表_记录编号长度" ON "违纪记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员奖惩记录表_记录编号长度" ON "会员奖惩记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员考评记录表_记录编号长度" ON "会员考评记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员慰问记录表_记录编号长度" ON "会员慰问记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员考察记录表_记录编号长度" ON "会员考察记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_帮扶记录表_记录编号长度" ON "帮扶记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_被谈话记录表_记录编号长度" ON "被谈话记录表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员政审对象信息表_记录编号长度" ON "会员政审对象信息表" (length("记录编号"), "记录编号")
GO
CREATE INDEX "ix_会员转出记录表_记录编号长度" ON "会员转出记录表" (length("记录编号"), "记录编号")
GO
-- Each operator keeps a set of dues presets of his own; the rows from before name none.
ALTER TABLE "会费预交信息表" ADD COLUMN "操作员" TEXT
GO
