create view endlos as with recursive r(x) as (select 1 union all select x + 1 from r) select count(*) as n from r;
create table t(x); insert into t values (1), (2);
