CREATE TABLE "财务信息表" (
    "ID" [IDENTITY],
    "财务编号" TEXT NOT NULL UNIQUE,
    "发生时间" [DATETIME],
    "收支类别" TEXT,
    "经费类别" TEXT,
    "收支摘要" TEXT,
    "经手人" TEXT,
    "收入" [REAL],
    "支出" [REAL]
)
GO
CREATE TABLE "经费类别表" (
    "经费类别" TEXT
)
GO
CREATE TABLE "用户单位信息" (
    "单位名称" TEXT
)
GO
INSERT INTO "用户单位信息" ("单位名称") VALUES ('')
GO
