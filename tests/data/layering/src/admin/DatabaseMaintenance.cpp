// Whole-database work keeps its own transaction and writes.
void restore(Connection& c) {
    TransactionGuard tx(c);
    c.execute(QStringLiteral("DELETE FROM notes"));
}
