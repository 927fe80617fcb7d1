create view nullen as with recursive r(x) as (select 1 union all select x + 1 from r) select x, zeroblob(100000000) as b from r;
create table b(x blob); insert into b values (x'00ff10'), (zeroblob(9000));
