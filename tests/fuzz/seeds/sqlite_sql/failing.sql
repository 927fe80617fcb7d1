create table weg(x); create view kaputt as select * from weg; drop table weg;
create view ueberlauf as select abs(-9223372036854775807 - 1) as n;
create table "a""b"("x y", x); insert into "a""b" values (cast(x'4dfc' as text), 1.5);
