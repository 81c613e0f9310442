SELECT id, name FROM users WHERE active = TRUE;
-- comment
insert into t values (1, 'it''s', NULL); /* block */
CREATE TABLE x (id UUID PRIMARY KEY, data JSONB);
