CREATE OR REPLACE PACKAGE update_cascade AS
  -- cascades; see body
  PROCEDURE on_table(p_table VARCHAR2, p_list VARCHAR2, a BOOLEAN, b BOOLEAN);
END;
/
CREATE OR REPLACE PACKAGE BODY update_cascade AS
  PROCEDURE on_table(p_table VARCHAR2, p_list VARCHAR2, a BOOLEAN, b BOOLEAN) IS
    s VARCHAR2(100) := q'[it's; fine]';
  BEGIN
    /* nothing; yet */ NULL;
  END;
END update_cascade;
/
