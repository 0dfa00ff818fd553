create sequence s1;
create or replace type tNums as table of number;
/
CREATE TRIGGER trg BEFORE INSERT ON t FOR EACH ROW
BEGIN :new.a := 'x''y;'; END;
/
create global temporary table tt (a int) on commit delete rows;
