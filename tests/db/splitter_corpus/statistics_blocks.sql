begin dbms_stats.gather_schema_stats(ownname => 'KESTREL'); end;
begin dbms_utility.compile_schema(schema => 'KESTREL'); end;